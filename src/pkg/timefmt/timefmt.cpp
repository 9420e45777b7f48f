/*
 * Formats a time_t as text: two local-time layouts share one helper that breaks the time down with
 * localtime_r, while HttpDate breaks it down in UTC and spells day and month in English.
 */
#include "pkg/timefmt/timefmt.hpp"

#include <cstdio>

namespace timefmt {
namespace {

std::string Format(std::time_t t, const char* fmt) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; 32 bytes hold the 19 characters
  // of a four-digit year with room to spare.
  std::snprintf(buf, sizeof buf, fmt, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string TimeText(std::time_t t) { return Format(t, "%04d-%02d-%02d %02d:%02d:%02d"); }

std::string LogStamp(std::time_t t) { return Format(t, "%04d/%02d/%02d %02d:%02d:%02d"); }

std::string HttpDate(std::time_t t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

}  // namespace timefmt
