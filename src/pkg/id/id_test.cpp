/*
 * Checks 200 fresh UUIDs for length, lowercase hex, the version and variant digits, and that no
 * two repeat.
 */
#include "pkg/id/id.hpp"

#include <gtest/gtest.h>

#include <set>

TEST(UUID, IsVersion4HexWithoutDashesAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string u = id::UUID();
    ASSERT_EQ(u.size(), 32u) << u;
    EXPECT_EQ(u.find_first_not_of("0123456789abcdef"), std::string::npos) << u;
    EXPECT_EQ(u[12], '4') << u;
    EXPECT_NE(std::string_view("89ab").find(u[16]), std::string_view::npos) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 200u);
}
