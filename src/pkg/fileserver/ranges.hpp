// Byte ranges of a Range header ("bytes=0-99,-50") against a file size.
//
//   auto r = fileserver::ParseRange("bytes=0-0,-5", 100);
//   // r == {{0, 1}, {95, 5}}; bad syntax gives RangeFailure::kInvalid.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace fileserver {

struct ByteRange {
  std::int64_t start = 0;
  std::int64_t length = 0;

  bool operator==(const ByteRange&) const = default;
};

enum class RangeFailure {
  kInvalid,    // not "bytes=", or an item that is no valid range
  kNoOverlap,  // items were given, but all of them start at or past the end
};

// The 416 message for a failure: "invalid range" or
// "invalid range: failed to overlap".
std::string_view RangeFailureText(RangeFailure failure);

// The ranges in request order, neither merged nor reordered; items that
// start at or past the end are skipped, last positions past the end are cut
// to the last byte. Empty items are skipped, so "bytes=" gives no ranges.
std::expected<std::vector<ByteRange>, RangeFailure> ParseRange(std::string_view header,
                                                               std::int64_t size);

// The sum of the lengths, capped at INT64_MAX.
std::int64_t TotalLength(const std::vector<ByteRange>& ranges);

}  // namespace fileserver
