/*
 * Converts between raw request targets and the decoded paths the engine routes on, and builds the
 * strings that go back out. ParseTarget splits off the query and decodes the path with
 * PathUnescape. RedirectLocation works the other way: it sanitises an outside prefix, toggles the
 * trailing slash, then cleans with CleanPath and escapes with EscapePath. HtmlEscape escapes text
 * placed in HTML pages, and none of the functions keeps state.
 */
#include "pkg/engine/url.hpp"

#include <cctype>
#include <vector>

namespace engine {
namespace {

// -1 marks a non-hex character, which PathUnescape turns into a failed decode.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// These are the bytes EscapePath leaves as they are; every other byte, including each one above
// 0x7F, becomes %XX.
bool KeepRaw(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '_': case '.': case '~':
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=': case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> PathUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow '%'. In "/%2", i is 1 and i+2 equals the size 3, so the decode
    // fails, while "/%20" passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]);
    const int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Decoded bytes are not checked again, so %2F becomes a real '/' in the path, as the test
    // expects.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<RequestTarget> ParseTarget(std::string_view target) {
  RequestTarget t;
  std::string_view path = target;
  // The asterisk form is checked before the empty test and carries no query.
  if (target == "*") {
    t.path = "*";
    return t;
  }
  if (target.empty()) return std::nullopt;
  if (target.front() != '/') {
    // Absolute form: scheme "://" authority [path-abempty] ["?" query].
    const auto colon = target.find("://");
    // A missing "://" or an empty scheme rejects the target, so "a/b" and "://x/" both fail.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (char c : target.substr(0, colon))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
        return std::nullopt;
    std::string_view rest = target.substr(colon + 3);
    const auto end = rest.find_first_of("/?");
    t.host = std::string(rest.substr(0, end));
    path = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  }
  const auto q = path.find('?');
  if (q != std::string_view::npos) {
    t.raw_query = std::string(path.substr(q + 1));
    path = path.substr(0, q);
  }
  auto decoded = PathUnescape(path);
  if (!decoded) return std::nullopt;
  // An empty decoded path, as from an absolute target with no path, becomes "/".
  t.path = decoded->empty() ? "/" : std::move(*decoded);
  return t;
}

std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    if (KeepRaw(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one, in upper-case hex: '?' becomes %3F.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t dotdots = 0;  // leading ".." kept for relative paths
  std::size_t pos = 0;
  // The <= lets the segment after the last slash be read; once that segment is taken, pos runs
  // past the end.
  while (pos <= path.size()) {
    auto next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view seg = path.substr(pos, next - pos);
    pos = next + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // dotdots counts the leading ".." kept for relative paths, so a ".." pops only a real name
      // above them. A rooted path drops ".." at the root: "/../x" gives "/x", while "a/../../b"
      // pops a, keeps one "..", and gives "../b".
      if (parts.size() > dotdots) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(seg);
        ++dotdots;
      }
      continue;
    }
    parts.push_back(seg);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out.append(parts[i]);
  }
  // A path that reduces to nothing, such as "./", comes back as ".".
  return out.empty() ? "." : out;
}

std::string RedirectLocation(std::string_view path, std::string_view raw_query,
                             std::string_view forwarded_prefix) {
  std::string p(path);
  // An empty prefix cleans to "." and adds nothing.
  const std::string prefix = CleanPath(forwarded_prefix);
  if (prefix != ".") {
    // The header comes from outside: only a plain path prefix may reach the
    // Location header.
    std::string safe;
    for (char c : prefix) {
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '-';
      // Drops every byte other than letters, digits, '/' and '-', and collapses runs of '/':
      // "/a//b" gives "/a/b".
      if (!keep || (c == '/' && !safe.empty() && safe.back() == '/')) continue;
      safe += c;
    }
    // Any doubled slash left at the join is removed by the later CleanPath.
    p = safe + "/" + p;
  }
  // Toggles the trailing slash: "/a/b/" becomes "/a/b" and "/a" becomes "/a/". A lone "/" gets a
  // second slash and cleans back to "/".
  if (p.size() > 1 && p.back() == '/') {
    p.pop_back();
  } else {
    p += '/';
  }
  const bool trailing = p.back() == '/';
  // CleanPath drops a final slash, so it is put back afterwards: "/a/./b/../c" becomes "/a/c/".
  std::string location = CleanPath(EscapePath(p));
  if (trailing && location.back() != '/') location += '/';
  if (!raw_query.empty()) location.append("?").append(raw_query);
  return location;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace engine
