/*
 * Prefixes text with the current time stamp, ends it with a newline, and writes it to standard
 * error, looping until every byte is written.
 */
#include "pkg/logger/logger.hpp"

#include <unistd.h>

#include <ctime>
#include <string>

#include "pkg/timefmt/timefmt.hpp"

namespace logger {

void Print(std::string_view text) {
  std::string line = timefmt::LogStamp(std::time(nullptr));
  line.reserve(line.size() + text.size() + 2);
  line += ' ';
  line.append(text);
  if (line.back() != '\n') line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    // An error or a zero-byte write drops the rest of the line; interrupted writes are not retried
    // either.
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace logger
