// Time texts. Local time is the zone named by TZ, else the system's local-time
// file, else UTC (the C library's own rules, which are exactly these).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace timefmt {

// "2024-05-01 08:30:00", local time.
std::string TimeText(std::time_t t);
// "2024/05/01 08:30:00", local time: the stamp of every standard-error line.
std::string LogStamp(std::time_t t);
// "Sun, 06 Nov 1994 08:49:37 GMT", always UTC.
std::string HttpDate(std::time_t t);

}  // namespace timefmt
