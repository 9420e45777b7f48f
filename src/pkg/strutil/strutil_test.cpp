/*
 * Table test of Quote's escape forms, plus spot checks that DecodeRune decodes a two-byte sequence
 * and rejects overlong, surrogate, truncated and out-of-range input.
 */
#include "pkg/strutil/strutil.hpp"

#include <gtest/gtest.h>

TEST(Quote, EscapesWhatWouldHideOrBreakTheText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\n\r\a\b\f\v", R"("\t\n\r\a\b\f\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"\xff" "a", R"("\xffa")"},
      {"\xe4\xb8\xad", "\"\xe4\xb8\xad\""},  // printable CJK stays raw
      {"\xe2\x80\xa8", R"("\u2028")"},
  };
  // Printing the input on failure shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(strutil::Quote(c.in), c.out) << c.in;
}

TEST(DecodeRune, RejectsMalformedSequences) {
  EXPECT_EQ(strutil::DecodeRune("\xc3\xa9")->value, 0xE9u);
  EXPECT_FALSE(strutil::DecodeRune("\xc0\xaf"));          // overlong
  EXPECT_FALSE(strutil::DecodeRune("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(strutil::DecodeRune("\xe4\xb8"));          // truncated
  EXPECT_FALSE(strutil::DecodeRune("\xf4\x90\x80\x80"));  // above U+10FFFF
}
