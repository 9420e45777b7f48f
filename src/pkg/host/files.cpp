/*
 * Implements the path, file, text and number helpers the host readers build on. A reader joins its
 * root and a relative path with Under, reads the whole file with ReadFile, cuts it up with Lines
 * and Trim, and converts fields with the Parse functions. Every parse failure goes through
 * NumberError, so messages quote the rejected text. The functions share no state and can be called
 * in any order.
 */
#include "pkg/host/files.hpp"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "pkg/strutil/strutil.hpp"

namespace host {
namespace {

// Only result_out_of_range reads "value out of range". Every other code, including the
// invalid_argument the parsers set for trailing characters, reads "invalid syntax".
errors::Error NumberError(std::string_view text, std::errc ec) {
  return errors::Error{
      "parsing " + strutil::Quote(text) + ": " +
      (ec == std::errc::result_out_of_range ? "value out of range" : "invalid syntax")};
}

}  // namespace

// A slash is added only when root lacks one, so "/" and "/tmp/t/" are not doubled, and an empty
// root gives "/" + rel. rel is appended unchanged.
std::string Under(std::string_view root, std::string_view rel) {
  std::string path(root);
  if (path.empty() || path.back() != '/') path += '/';
  path += rel;
  return path;
}

errors::Result<std::string> ReadFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec. An open failure
  // is reported as "open PATH" with its errno.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errors::PathError("open", path, errno));
  // Files under /proc and /sys report size 0: read until end of file.
  std::string data;
  char buf[4096];
  for (;;) {
    // A read interrupted by a signal (EINTR) loops and reads again; any other negative result ends
    // with a "read" error.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // errno is copied before close, which may overwrite it.
      int err = errno;
      close(fd);
      return std::unexpected(errors::PathError("read", path, err));
    }
  }
  close(fd);
  return data;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Empty text gives no lines. "a\n" gives only "a" because the loop stops once the text runs out.
// "a\n\nb" keeps the empty middle line. A '\r' before the newline stays in the line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Here a non-space character exists, so the last one is at or after first. For example, "  ab
  // \n" gives first 2 and last 3, so substr(2, 2) is "ab".
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t g{};
  // Flags 0 leave glob's default sorting on. Any non-zero return, including no match, leaves the
  // list empty, and globfree runs on both paths.
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
    paths.assign(g.gl_pathv, g.gl_pathv + g.gl_pathc);
  }
  globfree(&g);
  return paths;
}

errors::Result<std::uint64_t> ParseUnsigned(std::string_view text, int base, int bits) {
  std::uint64_t value = 0;
  // from_chars takes no leading white space or sign here, and no "0x" prefix in base 16.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // A parse that stops early becomes an error, so "12x" fails instead of giving 12.
  if (ec == std::errc() && end != text.data() + text.size()) ec = std::errc::invalid_argument;
  // A value with bits set above the limit is out of range: with bits 32, 0x1FFFFFFFF >> 32 is 1.
  // The bits < 64 test avoids shifting a 64-bit value by 64, which is undefined.
  if (ec == std::errc() && bits < 64 && value >> bits != 0) ec = std::errc::result_out_of_range;
  if (ec != std::errc()) return std::unexpected(NumberError(text, ec));
  return value;
}

errors::Result<std::int64_t> ParseSigned(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes '-' but not '+'.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc() && end != digits.data() + digits.size()) ec = std::errc::invalid_argument;
  // Once '+' is removed, from_chars would accept a following '-', so "+-5" is rejected here. A
  // lone "+" leaves no digits and fails in from_chars.
  if (digits.size() != text.size() && !digits.empty() && digits.front() == '-') {
    ec = std::errc::invalid_argument;
  }
  if (ec != std::errc()) return std::unexpected(NumberError(text, ec));
  return value;
}

// Takes a sign the same way ParseSigned does. Out-of-range text such as "1e999" reports "value out
// of range".
errors::Result<double> ParseFloat(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc() && end != digits.data() + digits.size()) ec = std::errc::invalid_argument;
  if (digits.size() != text.size() && !digits.empty() && digits.front() == '-') {
    ec = std::errc::invalid_argument;
  }
  if (ec != std::errc()) return std::unexpected(NumberError(text, ec));
  return value;
}

}  // namespace host
