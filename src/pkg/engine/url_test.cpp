/*
 * Table and example checks of CleanPath, ParseTarget and RedirectLocation, covering dot segments,
 * root clamping, percent decoding, absolute-form targets and the final slash kept on a redirect.
 */
#include "pkg/engine/url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CleanPath, ResolvesDotsAndSlashesLexically) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//a//b/./c/..", "/a/b"},
      {"/../x", "/x"},  // never above the root
      {"a/../../b", "../b"},
      {"/a/b/", "/a/b"},
      {"./", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::CleanPath(c.in), c.out) << c.in;
}

TEST(ParseTarget, SplitsAndDecodes) {
  auto t = engine::ParseTarget("/a%2Fb%20c?x=%41&y");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, "/a/b c");
  EXPECT_EQ(t->raw_query, "x=%41&y");
  // Absolute form without a path: the host keeps its port, and the path defaults to "/".
  t = engine::ParseTarget("http://host:9932?q");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->host, "host:9932");
  EXPECT_EQ(t->path, "/");
  EXPECT_EQ(t->raw_query, "q");
  for (const char* bad : {"", "a/b", "/%", "/%2", "/%g0", "://x/"})
    EXPECT_FALSE(engine::ParseTarget(bad)) << bad;
}

TEST(RedirectLocation, DotSegmentsAreCleanedAndFinalSlashKept) {
  EXPECT_EQ(engine::RedirectLocation("/a/./b/../c", "", ""), "/a/c/");
  EXPECT_EQ(engine::RedirectLocation("/a//b/", "k=v", ""), "/a/b?k=v");
  // Characters outside the kept set, including each byte of a multi-byte character, come out as
  // upper-case %XX escapes, while the added slash stays raw.
  EXPECT_EQ(engine::RedirectLocation("/ü?#", "", ""), "/%C3%BC%3F%23/");
}

}  // namespace
