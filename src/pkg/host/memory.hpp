// Memory counters from <root>/proc/meminfo.
#pragma once

#include <cstdint>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace host {

// Kilobytes. used = MemTotal - MemFree - Buffers - (Cached + SReclaimable),
// never below 0. An unreadable file gives zeros; a known counter that does
// not parse fails with the parser's text (parsing "12x": invalid syntax).
struct Memory {
  std::uint64_t total = 0;
  std::uint64_t used = 0;
};
errors::Result<Memory> ReadMemory(std::string_view root = "/");

}  // namespace host
