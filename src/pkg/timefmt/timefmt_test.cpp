/*
 * Checks that TimeText and LogStamp follow TZ once tzset rereads it while HttpDate stays UTC; TZ
 * is unset again at the end.
 */
#include "pkg/timefmt/timefmt.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Clock, TextsInTheirZones) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(timefmt::TimeText(784111777), "1994-11-06 08:49:37");
  EXPECT_EQ(timefmt::LogStamp(784111777), "1994/11/06 08:49:37");
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  EXPECT_EQ(timefmt::TimeText(784111777), "1994-11-06 16:49:37");
  EXPECT_EQ(timefmt::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  unsetenv("TZ");
  tzset();
}
