/*
 * Table-driven checks of ParseRange: each row pairs a header and a file size with either the
 * expected ranges or the expected failure. RangeFailureText and TotalLength are checked directly.
 */
#include "pkg/fileserver/ranges.hpp"

#include <gtest/gtest.h>

namespace fileserver {
namespace {

struct RangeCase {
  const char* name;
  const char* header;
  std::int64_t size;
  // Compared only when failure is empty; rows that expect a failure leave this empty.
  std::vector<ByteRange> want;
  // When set, the parse must fail with exactly this kind.
  std::optional<RangeFailure> failure;
};

class ParseRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParseRangeTest, Parses) {
  const RangeCase& c = GetParam();
  auto got = ParseRange(c.header, c.size);
  if (c.failure) {
    // ASSERT ends the case on failure, so error() below is never read from a successful result.
    ASSERT_FALSE(got) << c.header;
    EXPECT_EQ(got.error(), *c.failure);
  } else {
    ASSERT_TRUE(got) << c.header;
    EXPECT_EQ(*got, c.want);
  }
}

constexpr auto kInvalid = RangeFailure::kInvalid;
constexpr auto kNoOverlap = RangeFailure::kNoOverlap;

// In SpacesAndEmptyItems each item is trimmed, so " 1 - 2 " gives start 1 and length 2, the blank
// item is dropped and "3-" runs to byte 9, length 7. PastEndLastNotRead starts at 20 in a 10-byte
// file, so "abc" is never parsed and the only item is skipped, which gives kNoOverlap rather than
// kInvalid. Overflow fails inside from_chars.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseRangeTest,
    ::testing::Values(
        // The three item forms, clamped to the file.
        RangeCase{"FirstByte", "bytes=0-0", 10, {{0, 1}}, {}},
        RangeCase{"Suffix", "bytes=-5", 10, {{5, 5}}, {}},
        RangeCase{"SuffixLongerThanFile", "bytes=-100", 10, {{0, 10}}, {}},
        RangeCase{"OpenEnded", "bytes=3-", 10, {{3, 7}}, {}},
        RangeCase{"LastPastEnd", "bytes=2-100", 10, {{2, 8}}, {}},
        RangeCase{"LastByte", "bytes=9-9", 10, {{9, 1}}, {}},
        // Lists keep order and duplicates; spaces and empty items are fine.
        RangeCase{"KeepsOrder", "bytes=5-6,0-1", 10, {{5, 2}, {0, 2}}, {}},
        RangeCase{"Duplicates", "bytes=0-,0-", 10, {{0, 10}, {0, 10}}, {}},
        RangeCase{"SpacesAndEmptyItems", "bytes= 1 - 2 , ,3-", 10, {{1, 2}, {3, 7}}, {}},
        RangeCase{"NoItems", "bytes=", 10, {}, {}},
        // Items past the end are skipped; only all-skipped fails.
        RangeCase{"SkipsPastEnd", "bytes=20-30,1-2", 10, {{1, 2}}, {}},
        RangeCase{"StartAtSize", "bytes=10-", 10, {}, kNoOverlap},
        RangeCase{"PastEndLastNotRead", "bytes=20-abc", 10, {}, kNoOverlap},
        RangeCase{"ZeroSuffix", "bytes=-0", 10, {}, kNoOverlap},
        RangeCase{"EmptyFileSuffix", "bytes=-5", 0, {}, kNoOverlap},
        RangeCase{"EmptyFileFirst", "bytes=0-", 0, {}, kNoOverlap},
        // Malformed.
        RangeCase{"OtherUnit", "items=0-1", 10, {}, kInvalid},
        RangeCase{"UpperCasePrefix", "Bytes=0-1", 10, {}, kInvalid},
        RangeCase{"NoDash", "bytes=1", 10, {}, kInvalid},
        RangeCase{"BareDash", "bytes=-", 10, {}, kInvalid},
        RangeCase{"NegativeSuffix", "bytes=--1", 10, {}, kInvalid},
        RangeCase{"LastBeforeFirst", "bytes=5-2", 10, {}, kInvalid},
        RangeCase{"NotNumeric", "bytes=a-1", 10, {}, kInvalid},
        RangeCase{"LastNotNumeric", "bytes=1-b", 10, {}, kInvalid},
        RangeCase{"PlusSign", "bytes=+1-2", 10, {}, kInvalid},
        RangeCase{"Overflow", "bytes=0-99999999999999999999", 10, {}, kInvalid},
        RangeCase{"BadItemAfterGoodOne", "bytes=0-1,x", 10, {}, kInvalid}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RangeFailureTextTest, Texts) {
  EXPECT_EQ(RangeFailureText(RangeFailure::kInvalid), "invalid range");
  EXPECT_EQ(RangeFailureText(RangeFailure::kNoOverlap), "invalid range: failed to overlap");
}

TEST(TotalLengthTest, SumsAndSaturates) {
  // Duplicate ranges are counted twice: 10 + 10.
  EXPECT_EQ(TotalLength({{0, 10}, {0, 10}}), 20);
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // Two lengths of INT64_MAX would overflow; the sum stops at the maximum instead.
  EXPECT_EQ(TotalLength({{0, max}, {0, max}}), max);
}

}  // namespace
}  // namespace fileserver
