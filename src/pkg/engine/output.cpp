/*
 * Writes text to descriptors in full and formats the engine's notices and columns. WriteOut loops
 * until every byte is written, and DebugNotice builds one tagged line ending in a newline and
 * passes it in a single call. The padding helpers measure width in code points through Runes.
 */
#include "pkg/engine/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace engine {
namespace {

std::size_t Runes(std::string_view text) {
  std::size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é" counts as 1 and ASCII
  // counts one per byte.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void WriteOut(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero write, or a failure other than EINTR, drops the rest of the text without reporting
    // it.
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DebugNotice(std::string_view text) {
  std::string line(kDebugTag);
  line.append(text);
  if (line.back() != '\n') line += '\n';
  WriteOut(STDOUT_FILENO, line);
}

std::string DashStamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d - %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string PadLeft(std::string_view text, std::size_t width) {
  const std::size_t n = Runes(text);
  std::string out(n < width ? width - n : 0, ' ');
  out.append(text);
  return out;
}

std::string PadRight(std::string_view text, std::size_t width) {
  const std::size_t n = Runes(text);
  std::string out(text);
  if (n < width) out.append(width - n, ' ');
  return out;
}

}  // namespace engine
