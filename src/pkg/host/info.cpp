/*
 * Gathers host identity. Find tries the release files under root in a fixed order and returns the
 * first answer. ReadPlatform then strips any quotes still left around the name. ReadInfo combines
 * uname, sysinfo and ReadPlatform, falling back to the hostname file when the node name is empty
 * or 64 characters or longer. The KEY=value and first-line helpers shared by the release-file
 * parsers live here too.
 */
#include "pkg/host/info.hpp"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cctype>
#include <cerrno>

#include "pkg/host/files.hpp"

namespace host {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps negative char values away from tolower, where they would be
  // undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One pair of enclosing double quotes removed.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of KEY=value in a shell-style release file.
std::string Value(std::string_view text, std::string_view key) {
  // Keys are compared after trimming, so "ID = x" matches, and the first matching line wins. A
  // missing key and an empty value both give "".
  for (std::string_view line : Lines(text)) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) continue;
    return std::string(Unquote(Trim(line.substr(eq + 1))));
  }
  return {};
}

std::string FirstLine(std::string_view text) {
  std::vector<std::string_view> lines = Lines(text);
  return lines.empty() ? std::string() : std::string(Trim(lines.front()));
}

// "CentOS Linux release 7.9.2009 (Core)" -> {"centos", "7.9.2009"}.
Platform RedHat(std::string_view text) {
  // The whole line is lower-cased, so the version is too; "red hat" is two words, other names take
  // only the first word.
  std::string line = Lower(FirstLine(text));
  Platform p;
  if (line.starts_with("red hat")) {
    p.name = "redhat";
  } else {
    p.name = line.substr(0, line.find(' '));
  }
  std::size_t release = line.find(" release ");
  if (release != std::string::npos) {
    // 9 is the length of " release ". "centos linux release 7.9.2009 (core)" leaves "7.9.2009
    // (core)", cut at the space to "7.9.2009".
    std::string rest = line.substr(release + 9);
    p.version = rest.substr(0, rest.find(' '));
  }
  return p;
}

Platform Find(std::string_view root) {
  // lsb-release is used only when it names an ID; otherwise the search goes on. Every later file
  // is used as soon as it can be read, even with empty fields.
  if (auto lsb = ReadFile(Under(root, "etc/lsb-release"))) {
    Platform p{Lower(Value(*lsb, "DISTRIB_ID")), Value(*lsb, "DISTRIB_RELEASE")};
    if (!p.name.empty()) return p;
  }
  if (auto debian = ReadFile(Under(root, "etc/debian_version"))) {
    bool raspbian = Exists(Under(root, "usr/bin/raspi-config"));
    return {raspbian ? "raspbian" : "debian", FirstLine(*debian)};
  }
  if (auto redhat = ReadFile(Under(root, "etc/redhat-release"))) return RedHat(*redhat);
  if (auto alpine = ReadFile(Under(root, "etc/alpine-release")))
    return {"alpine", FirstLine(*alpine)};
  if (auto os = ReadFile(Under(root, "etc/os-release"))) {
    Platform p{Lower(Value(*os, "ID")), Value(*os, "VERSION")};
    if (p.name == "amzn") p.name = "amazon";
    return p;
  }
  return {};
}

}  // namespace

Platform ReadPlatform(std::string_view root) {
  Platform p = Find(root);
  std::string_view name = p.name;
  while (name.starts_with('"')) name.remove_prefix(1);
  while (name.ends_with('"')) name.remove_suffix(1);
  p.name = std::string(name);
  return p;
}

errors::Result<Info> ReadInfo(std::string_view root) {
  struct utsname uts;
  if (uname(&uts) != 0) return errors::Fail("uname: " + errors::ErrnoText(errno));
  struct sysinfo si;
  if (sysinfo(&si) != 0) return errors::Fail("sysinfo: " + errors::ErrnoText(errno));

  Info info;
  info.hostname = uts.nodename;
  // A node name that may have been cut off is re-read from the kernel file.
  if (info.hostname.empty() || info.hostname.size() >= 64) {
    errors::Result<std::string> name = ReadFile(Under(root, "proc/sys/kernel/hostname"));
    if (!name) return std::unexpected(std::move(name).error());
    if (name->ends_with('\n')) name->pop_back();
    info.hostname = std::move(*name);
  }
  info.platform = ReadPlatform(root);
  info.kernel_version = uts.release;
  info.arch = uts.machine;
  // sysinfo's uptime is whole seconds.
  info.uptime = static_cast<std::uint64_t>(si.uptime);
  return info;
}

}  // namespace host
