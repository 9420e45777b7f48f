// Reading HTTP-dates: the fixed form "Sun, 06 Nov 1994 08:49:37 GMT" and the
// two obsolete forms clients still send, "Sunday, 06-Nov-94 08:49:37 GMT"
// and "Sun Nov  6 08:49:37 1994". Writing is timefmt::HttpDate.
//
//   if (auto t = fileserver::ParseHttpDate(ctx.Header("If-Modified-Since"))) ...
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace fileserver {

// The instant a date names (UTC), or nullopt when the text is none of the
// three forms or names no real calendar time. The weekday is read but not
// checked against the date.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace fileserver
