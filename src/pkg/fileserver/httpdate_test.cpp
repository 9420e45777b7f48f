/*
 * Table-driven checks of ParseHttpDate: each row gives a text and the instant it must yield, or
 * nullopt when it must be refused. A second test feeds timefmt::HttpDate output back through the
 * parser to show that writer and reader agree.
 */
#include "pkg/fileserver/httpdate.hpp"

#include <gtest/gtest.h>

#include "pkg/timefmt/timefmt.hpp"

namespace fileserver {
namespace {

// One row of the table; name becomes the test's name through the lambda at the end of the
// instantiation.
struct DateCase {
  const char* name;
  const char* text;
  // nullopt for texts that must be rejected; EXPECT_EQ compares the optionals, so a wrong accept
  // and a wrong reject both fail.
  std::optional<std::time_t> want;
};

class ParseHttpDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseHttpDateTest, Parses) {
  EXPECT_EQ(ParseHttpDate(GetParam().text), GetParam().want) << GetParam().text;
}

constexpr std::time_t k1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

// AsctimeTwoDigitDay is the fixed instant plus ten days, 10 * 86400 seconds, since the day moves
// from 6 to 16. Rfc850Epoch reads year 70 as 1970, so one second past midnight is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseHttpDateTest,
    ::testing::Values(
        // The three forms of one instant.
        DateCase{"ImfFixdate", "Sun, 06 Nov 1994 08:49:37 GMT", k1994},
        DateCase{"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", k1994},
        DateCase{"Asctime", "Sun Nov  6 08:49:37 1994", k1994},
        DateCase{"AsctimeTwoDigitDay", "Wed Nov 16 08:49:37 1994", k1994 + 10 * 86400},
        // Names are read without regard to case; the weekday is not checked.
        DateCase{"LowerCaseNames", "sun, 06 nov 1994 08:49:37 GMT", k1994},
        DateCase{"WrongWeekday", "Mon, 06 Nov 1994 08:49:37 GMT", k1994},
        // Two-digit years below 69 are in this century.
        DateCase{"Rfc850Year2000s", "Thursday, 01-Jan-15 00:00:00 GMT", 1420070400},
        DateCase{"Rfc850Epoch", "Thursday, 01-Jan-70 00:00:01 GMT", 1},
        DateCase{"LeapDay", "Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
        // Not HTTP-dates.
        DateCase{"Empty", "", std::nullopt},
        DateCase{"EntityTag", "\"abc\"", std::nullopt},
        DateCase{"OtherZone", "Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        DateCase{"OneDigitDay", "Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        DateCase{"TrailingText", "Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt},
        DateCase{"NoSuchDay", "Thu, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        DateCase{"NoLeapDay", "Thu, 29 Feb 1900 08:49:37 GMT", std::nullopt},
        DateCase{"HourOutOfRange", "Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt},
        DateCase{"NoSuchMonth", "Sun, 06 Nox 1994 08:49:37 GMT", std::nullopt},
        DateCase{"Iso8601", "1994-11-06T08:49:37Z", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ParseHttpDateTest, ReadsWhatHttpDateWrites) {
  // Each instant is written and read back; the written text is printed when the read differs.
  for (std::time_t t : {std::time_t{1}, k1994, std::time_t{1700000000}, std::time_t{4102444799}})
    EXPECT_EQ(ParseHttpDate(timefmt::HttpDate(t)), t) << timefmt::HttpDate(t);
}

}  // namespace
}  // namespace fileserver
