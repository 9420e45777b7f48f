/*
 * Builds one table from file-name extension to content type, out of a fixed list and the host's
 * MIME databases, and answers lookups from it. Load inserts the built-in pairs first and then
 * reads every mime.types file and then every globs2 file in order; since later inserts never
 * replace a key, the earliest source wins. Types builds the table on first use and keeps it for
 * the rest of the process.
 */
#include "pkg/fileserver/mime.hpp"

#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace fileserver {
namespace {

using TypeMap = std::unordered_map<std::string, std::string>;

// Entered before any host file, so these pairs override the host's; they go in as written, not
// through Add.
constexpr std::pair<std::string_view, std::string_view> kBuiltin[] = {
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
    {".webp", "image/webp"},
    {".xml", "text/xml; charset=utf-8"},
};

// The first definition of an extension in the host's files wins; the files
// are listed from the most web-specific to the most general.
constexpr const char* kMimeTypesFiles[] = {
    "/etc/mime.types",
    "/etc/apache2/mime.types",
    "/etc/apache/mime.types",
    "/etc/httpd/conf/mime.types",
};
constexpr const char* kGlobsFiles[] = {
    "/usr/local/share/mime/globs2",
    "/usr/share/mime/globs2",
};

// Refuses keys shorter than two bytes, such as a bare ".", and empty types.
void Add(TypeMap& map, std::string ext, std::string_view type) {
  if (ext.size() < 2 || type.empty()) return;
  std::string value(type);
  if (value.starts_with("text/") && value.find("charset=") == std::string::npos)
    value += "; charset=utf-8";
  // try_emplace leaves an existing entry untouched, which is what makes the first source win.
  map.try_emplace(std::move(ext), std::move(value));
}

// "type ext ext ..." lines; '#' starts a comment.
void ReadMimeTypes(TypeMap& map, const char* file) {
  // A missing or unreadable file yields no lines and adds nothing.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string type, ext;
    if (!(words >> type)) continue;
    while (words >> ext) Add(map, "." + ext, type);
  }
}

// "weight:type:glob[:flags]" lines, highest weight first; only plain
// "*.ext" globs name an extension.
void ReadGlobs(TypeMap& map, const char* file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto c1 = line.find(':');
    const auto c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string::npos) continue;
    const auto c3 = line.find(':', c2 + 1);
    // For "50:text/plain:*.txt", c1 is 2 and c2 is 13, so the glob is "*.txt", the key ".txt" and
    // the type "text/plain", which Add stores as "text/plain; charset=utf-8".
    const std::string_view glob = std::string_view(line).substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1);
    // Skips any glob with a further wildcard after its leading '*'.
    if (!glob.starts_with("*.") || glob.find_first_of("*?[", 1) != std::string_view::npos) continue;
    Add(map, std::string(glob.substr(1)), std::string_view(line).substr(c1 + 1, c2 - c1 - 1));
  }
}

TypeMap Load() {
  TypeMap map;
  for (const auto& [ext, type] : kBuiltin) map.emplace(ext, type);
  for (const char* file : kMimeTypesFiles) ReadMimeTypes(map, file);
  for (const char* file : kGlobsFiles) ReadGlobs(map, file);
  return map;
}

const TypeMap& Types() {
  // A function-local static is initialised once, even when the first calls come from several
  // threads at once, and is never changed afterwards.
  static const TypeMap types = Load();
  return types;
}

}  // namespace

std::string_view Extension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string TypeByExtension(std::string_view extension) {
  if (extension.empty()) return {};
  const TypeMap& types = Types();
  if (auto it = types.find(std::string(extension)); it != types.end()) return it->second;
  std::string lower(extension);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (auto it = types.find(lower); it != types.end()) return it->second;
  return {};
}

}  // namespace fileserver
