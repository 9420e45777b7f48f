/*
 * Table-driven checks of the writer's exact output bytes. AppendStringTest runs each StringCase
 * through AppendString. ObjectWriterTest checks that empty members are left out, that member order
 * is kept and how integer extremes are written. MergeTest joins envelope and result parts the way
 * composed answers do. The lambdas at the end of each instantiation turn the case names into gtest
 * parameter names.
 */
#include "pkg/json/writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StringCase {
  const char* name;
  std::string in;
  std::string want;
};

class AppendStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(AppendStringTest, Escapes) {
  // The buffer starts as "x" to show that AppendString appends to the text rather than replacing
  // it.
  std::string out = "x";
  json::AppendString(out, GetParam().in);
  EXPECT_EQ(out, "x" + GetParam().want);
}

// Cases worth tracing. ControlBytes expects 0x7f raw because Plain admits it. Surrogate expects
// three replacements, one per byte. InvalidThenValid shows that after FF is replaced, the valid C3
// A9 that follows is still copied raw. EveryClass sends one 13-byte input through every branch of
// the loop.
INSTANTIATE_TEST_SUITE_P(
    Bytes, AppendStringTest,
    testing::Values(StringCase{"Empty", "", R"("")"}, StringCase{"Plain", "a b/c", R"("a b/c")"},
                    // Short escapes, then the remaining control bytes in \u00xx.
                    StringCase{"QuoteBackslash", "\"\\", R"("\"\\")"},
                    StringCase{"NewlineReturnTab", "\n\r\t", R"("\n\r\t")"},
                    StringCase{"ControlBytes", std::string("\x00\x01\x08\x0c\x1b\x1f\x7f", 7),
                               "\"\\u0000\\u0001\\u0008\\u000c\\u001b\\u001f\x7f\""},
                    // Markup characters never appear raw.
                    StringCase{"Markup", "<a href='x'>&</a>",
                               R"("\u003ca href='x'\u003e\u0026\u003c/a\u003e")"},
                    // Valid UTF-8 stays raw except the two JavaScript line separators.
                    StringCase{"Chinese", "账号或密码错误", "\"账号或密码错误\""},
                    StringCase{"Emoji", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
                    StringCase{"Replacement", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
                    StringCase{"LineSeparators",
                               "a\xE2\x80\xA8"
                               "b\xE2\x80\xA9",
                               R"("a\u2028b\u2029")"},
                    // One \ufffd per byte outside a valid sequence.
                    StringCase{"StrayContinuation",
                               "a\x80"
                               "b",
                               R"("a\ufffdb")"},
                    StringCase{"TruncatedSequence", "\xE4\xBD", R"("\ufffd\ufffd")"},
                    StringCase{"Overlong", "\xC0\xAF", R"("\ufffd\ufffd")"},
                    StringCase{"Surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
                    StringCase{"InvalidThenValid", "\xFF\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
                    StringCase{"EveryClass",
                               std::string("\"\\\n\x01<\xE2\x80\xA8\xFFok\xC3\xA9", 13),
                               "\"\\\"\\\\\\n\\u0001\\u003c\\u2028\\ufffdok\xC3\xA9\""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ObjectWriterTest, OmitsEmptyMembersAndKeepsOrder) {
  std::string out;
  json::ObjectWriter o(out);
  // Every value here is the zero of its kind, so no member is written and the result is just the
  // two braces.
  o.String("a", "");
  o.Int("b", 0);
  o.Uint("c", 0);
  o.Bool("d", false);
  o.Close();
  EXPECT_EQ(out, "{}");

  out.clear();
  // A second writer on the cleared buffer; o still refers to out but is not used again.
  json::ObjectWriter w(out);
  w.String("s", "x");
  // The minimum is written as a difference because 9223372036854775808 alone does not fit in a
  // signed 64-bit literal.
  w.Int("i", -9223372036854775807 - 1);
  w.Uint("u", 18446744073709551615u);
  w.Bool("b", true);
  // Key writes the member even though the value is null, unlike the methods that leave members
  // out.
  json::AppendNull(w.Key("n"));
  w.Close();
  EXPECT_EQ(out,
            R"({"s":"x","i":-9223372036854775808,"u":18446744073709551615,"b":true,"n":null})");
}

struct MergeCase {
  const char* name;
  std::vector<std::string_view> parts;
  std::string want;
};

class MergeTest : public testing::TestWithParam<MergeCase> {};

// The vector of parts converts to the span overload.
TEST_P(MergeTest, Joins) { EXPECT_EQ(json::Merge(GetParam().parts), GetParam().want); }

// EmptyBetween shows an empty middle part dropped without a stray comma. AllAbsent gives the empty
// string rather than {}. LeadingNullSkipped shows that null is skipped anywhere, not only at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Parts, MergeTest,
    testing::Values(
        // The four outcomes of an envelope and a result object.
        MergeCase{"BothEmpty", {"{}", "{}"}, "{}"},
        MergeCase{
            "EnvelopeEmpty", {"{}", R"({"result":{"usage":42}})"}, R"({"result":{"usage":42}})"},
        MergeCase{"ResultEmpty",
                  {R"({"error":"EOF","success":-1})", "{}"},
                  R"({"error":"EOF","success":-1})"},
        MergeCase{"Both",
                  {R"({"error":"EOF","success":-1})", R"({"result":{"usage":42}})"},
                  R"({"error":"EOF","success":-1,"result":{"usage":42}})"},
        // Absent and null parts.
        MergeCase{"TrailingNullDropped", {R"({"a":1})", "null"}, R"({"a":1})"},
        MergeCase{"AllAbsent", {"", "null"}, ""},
        MergeCase{"LeadingNullSkipped", {"null", R"({"a":1})", R"({"b":2})"}, R"({"a":1,"b":2})"},
        MergeCase{"EmptyBetween", {R"({"a":1})", "{}", R"({"b":2})"}, R"({"a":1,"b":2})"},
        MergeCase{"Arrays", {"[1,2]", "[3]"}, "[1,2,3]"},
        MergeCase{"EmptyFirstThenOne", {"{}", "{}", R"({"a":1})"}, R"({"a":1})"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
