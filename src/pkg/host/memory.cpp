/*
 * Reads the five counters that enter the formula from <root>/proc/meminfo, ignoring every other
 * key, then derives used memory by subtracting them from the total.
 */
#include "pkg/host/memory.hpp"

#include <string>

#include "pkg/host/files.hpp"

namespace host {

errors::Result<Memory> ReadMemory(std::string_view root) {
  std::uint64_t total = 0, free = 0, buffers = 0, cached = 0, reclaimable = 0;
  errors::Result<std::string> text = ReadFile(Under(root, "proc/meminfo"));
  if (!text) return Memory{};
  for (std::string_view line : Lines(*text)) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.find(':', colon + 1) != std::string_view::npos)
      continue;
    std::string_view key = Trim(line.substr(0, colon));
    std::uint64_t* slot = key == "MemTotal"       ? &total
                          : key == "MemFree"      ? &free
                          : key == "Buffers"      ? &buffers
                          : key == "Cached"       ? &cached
                          : key == "SReclaimable" ? &reclaimable
                                                  : nullptr;
    if (slot == nullptr) continue;
    std::string value(Trim(line.substr(colon + 1)));
    // Every " kB" is erased, so "100 kB" parses as 100.
    for (std::size_t kb; (kb = value.find(" kB")) != std::string::npos;) value.erase(kb, 3);
    errors::Result<std::uint64_t> n = ParseUnsigned(value, 10, 64);
    // Only known keys reach here, so only their bad values fail the read.
    if (!n) return std::unexpected(std::move(n).error());
    *slot = *n;
  }
  // Counters read at slightly different moments can add up to more than the
  // total; that is no negative use, just none.
  std::uint64_t used = total;
  // Clamps instead of wrapping: 1000 - 100 - 50 - 200 - 25 = 625, while a part larger than what
  // remains gives 0.
  for (std::uint64_t part : {free, buffers, cached, reclaimable})
    used = part < used ? used - part : 0;
  return Memory{total, used};
}

}  // namespace host
