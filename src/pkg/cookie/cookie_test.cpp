/*
 * Checks the cookie helpers against fixed tables. Format is run with one fixed cookie across many
 * domains, IsDomainName on length and label edges, Find on lists of header lines, and the query
 * coding in both directions. The parameterized suites name each test after its case's first field,
 * so a failure reports which input broke.
 */
#include "pkg/cookie/cookie.hpp"

#include <gtest/gtest.h>

namespace {

// One Format case: the domain fed in, the whole expected header value, and whether domain_dropped
// must be set. The name field only labels the test.
struct FormatCase {
  std::string name;
  std::string domain;
  std::string want;
  bool dropped;
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

// Every case shares path "/", Max-Age 2592000 and HttpOnly, so the Domain part of want is the only
// thing that differs between cases.
TEST_P(FormatTest, Line) {
  const FormatCase& c = GetParam();
  cookie::Line line = cookie::Format(
      {.name = "auth", .value = "T", .path = "/", .domain = c.domain, .max_age = 2592000, .http_only = true});
  EXPECT_EQ(line.text, c.want);
  EXPECT_EQ(line.domain_dropped, c.dropped);
}

// The case name becomes the gtest test name, so names must stay unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Domains, FormatTest,
    testing::Values(
        // Written: names and dotted IPv4; a leading dot is left out.
        FormatCase{"name", "example.com", "auth=T; Path=/; Domain=example.com; Max-Age=2592000; HttpOnly", false},
        FormatCase{"leading_dot", ".example.com", "auth=T; Path=/; Domain=example.com; Max-Age=2592000; HttpOnly", false},
        FormatCase{"single_label", "router", "auth=T; Path=/; Domain=router; Max-Age=2592000; HttpOnly", false},
        FormatCase{"ipv4", "192.168.1.1", "auth=T; Path=/; Domain=192.168.1.1; Max-Age=2592000; HttpOnly", false},
        // Host-only cookie without a warning.
        FormatCase{"empty", "", "auth=T; Path=/; Max-Age=2592000; HttpOnly", false},
        // Dropped with a warning: ports, IPv6, malformed names and addresses.
        FormatCase{"ipv4_port", "192.168.1.1:9932", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"name_port", "localhost:9932", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"ipv6", "[::1]", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"ipv4_leading_zero", "192.168.01.1", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"ipv4_256", "192.168.1.256", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"trailing_hyphen", "a-", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true},
        FormatCase{"underscore", "a_b.com", "auth=T; Path=/; Max-Age=2592000; HttpOnly", true}),
    [](const auto& i) { return i.param.name; });

// Walks the limits IsDomainName sets. A 63-character label passes and a 64-character one fails
// wherever it sits. A trailing dot is accepted, hyphens may only stand inside a label, empty
// labels are rejected, and a name needs at least one letter.
TEST(DomainName, Rules) {
  std::string label63(63, 'a'), label64(64, 'a');
  EXPECT_TRUE(cookie::IsDomainName(label63 + ".com"));
  EXPECT_FALSE(cookie::IsDomainName(label64 + ".com"));
  EXPECT_FALSE(cookie::IsDomainName("com." + label64));
  EXPECT_TRUE(cookie::IsDomainName("example.com."));
  EXPECT_TRUE(cookie::IsDomainName("a-b.c1"));
  EXPECT_FALSE(cookie::IsDomainName("-a.com"));
  EXPECT_FALSE(cookie::IsDomainName("a.-b.com"));
  EXPECT_FALSE(cookie::IsDomainName("a-.com"));
  EXPECT_FALSE(cookie::IsDomainName("a..com"));
  EXPECT_FALSE(cookie::IsDomainName("..a.com"));
  EXPECT_FALSE(cookie::IsDomainName("."));
  EXPECT_FALSE(cookie::IsDomainName("123.45"));  // no letter
  // 64 repeats of "abc." make exactly 256 characters. The 256 cut ends in a dot and fails only on
  // length, since a trailing dot alone passes above; the 255 cut drops that dot and is the longest
  // name accepted.
  std::string long_name;
  while (long_name.size() < 256) long_name += "abc.";
  EXPECT_FALSE(cookie::IsDomainName(long_name.substr(0, 256)));
  EXPECT_TRUE(cookie::IsDomainName(long_name.substr(0, 255)));
}

// With no path, domain, max_age or flag, only name=value is written. A negative max_age is written
// as Max-Age=0 rather than left out.
TEST(Format, MaxAgeAndOptionalParts) {
  EXPECT_EQ(cookie::Format({.name = "a", .value = "b"}).text, "a=b");
  EXPECT_EQ(cookie::Format({.name = "a", .value = "b", .max_age = -1}).text, "a=b; Max-Age=0");
}

// headers stands for separate Cookie header lines. want is nullopt when no well-formed auth pair
// exists anywhere.
struct FindCase {
  std::string name;
  std::vector<std::string_view> headers;
  std::optional<std::string_view> want;
};

class FindTest : public testing::TestWithParam<FindCase> {};

// Every case looks up "auth". The optional views are compared by content, not by where they point.
TEST_P(FindTest, Value) { EXPECT_EQ(cookie::Find(GetParam().headers, "auth"), GetParam().want); }

// The cases pin the parsing rules. Pieces are trimmed around ';' but a name is compared exactly. A
// lone quote, a backslash, a control byte or a high byte makes a value malformed, and that pair is
// skipped. The first good match wins across pairs and header lines, and a bare name yields the
// empty value.
INSTANTIATE_TEST_SUITE_P(
    Pairs, FindTest,
    testing::Values(
        FindCase{"absent", {}, std::nullopt},
        FindCase{"plain", {"auth=T"}, "T"},
        FindCase{"among_others", {"a=1; auth=T; b=2"}, "T"},
        FindCase{"trimmed_pieces", {" \tx=1 ;\r\n auth=T \t"}, "T"},
        FindCase{"quoted", {"auth=\"T\""}, "T"},
        FindCase{"lone_quote_malformed", {"auth=\"T"}, std::nullopt},
        FindCase{"name_case_matters", {"Auth=T; AUTH=U"}, std::nullopt},
        FindCase{"name_not_trimmed", {"auth =T"}, std::nullopt},
        FindCase{"first_of_two", {"auth=T; auth=U"}, "T"},
        FindCase{"malformed_skipped", {"auth=a\\b; auth=U"}, "U"},
        FindCase{"comma_allowed", {"auth=a,b"}, "a,b"},
        FindCase{"no_equals_is_empty", {"auth; auth=U"}, ""},
        FindCase{"value_keeps_equals", {"auth=a=b"}, "a=b"},
        FindCase{"later_header_line", {"x=1", "auth=T"}, "T"},
        FindCase{"first_header_line_wins", {"auth=T", "auth=U"}, "T"},
        FindCase{"control_byte", {"auth=a\x01"}, std::nullopt},
        FindCase{"high_byte", {"auth=a\x80"}, std::nullopt}),
    [](const auto& i) { return i.param.name; });

// QueryEscape keeps the unreserved set, turns a space into '+' and turns anything else, '+'
// included, into upper-case %XX. QueryUnescape also accepts lower-case hex such as %2b, and fails
// on a '%' that is not followed by two hex digits.
TEST(QueryCoding, RoundTrip) {
  EXPECT_EQ(cookie::QueryEscape("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(cookie::QueryEscape("a b/+\xff"), "a+b%2F%2B%FF");
  EXPECT_EQ(cookie::QueryUnescape("a+b%2F%2b%FF"), "a b/+\xff");
  EXPECT_EQ(cookie::QueryUnescape(""), "");
  EXPECT_EQ(cookie::QueryUnescape("%"), std::nullopt);
  EXPECT_EQ(cookie::QueryUnescape("ab%4"), std::nullopt);
  EXPECT_EQ(cookie::QueryUnescape("%zz"), std::nullopt);
}

}  // namespace
