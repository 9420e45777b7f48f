#include "pkg/fileserver/ranges.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace fileserver {
namespace {

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// A plain decimal number: no sign, no other characters, no overflow.
bool Number(std::string_view s, std::int64_t& out) {
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= 0 && s.front() != '-';
}

}  // namespace

std::string_view RangeFailureText(RangeFailure failure) {
  return failure == RangeFailure::kNoOverlap ? "invalid range: failed to overlap" : "invalid range";
}

std::expected<std::vector<ByteRange>, RangeFailure> ParseRange(std::string_view header,
                                                               std::int64_t size) {
  constexpr std::string_view kPrefix = "bytes=";
  if (!header.starts_with(kPrefix)) return std::unexpected(RangeFailure::kInvalid);
  std::string_view rest = header.substr(kPrefix.size());
  std::vector<ByteRange> ranges;
  bool skipped = false;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    if (!item.empty()) {
      const auto dash = item.find('-');
      if (dash == std::string_view::npos) return std::unexpected(RangeFailure::kInvalid);
      const std::string_view first = Trim(item.substr(0, dash));
      const std::string_view last = Trim(item.substr(dash + 1));
      ByteRange r;
      if (first.empty()) {
        // "-N": the last N bytes, the whole file when N exceeds it.
        std::int64_t n = 0;
        if (!Number(last, n)) return std::unexpected(RangeFailure::kInvalid);
        r.start = size - std::min(n, size);
        r.length = size - r.start;
      } else {
        std::int64_t n = 0;
        if (!Number(first, n)) return std::unexpected(RangeFailure::kInvalid);
        r.start = n;
        // A first position past the end is skipped below, before its last
        // position is even read.
        if (r.start < size && last.empty()) {
          r.length = size - r.start;
        } else if (r.start < size) {
          std::int64_t end = 0;
          if (!Number(last, end) || end < r.start) return std::unexpected(RangeFailure::kInvalid);
          if (end >= size) end = size - 1;
          r.length = end - r.start + 1;
        }
      }
      // A suffix range starting at the end ("-0", or any suffix of an empty
      // file) holds no byte either: it overlaps nothing rather than yielding
      // "bytes 10-9/10".
      if (r.start >= size) {
        skipped = true;
      } else {
        ranges.push_back(r);
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (skipped && ranges.empty()) return std::unexpected(RangeFailure::kNoOverlap);
  return ranges;
}

std::int64_t TotalLength(const std::vector<ByteRange>& ranges) {
  std::int64_t sum = 0;
  for (const ByteRange& r : ranges) {
    if (r.length > std::numeric_limits<std::int64_t>::max() - sum)
      return std::numeric_limits<std::int64_t>::max();
    sum += r.length;
  }
  return sum;
}

}  // namespace fileserver
