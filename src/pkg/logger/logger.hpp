// The standard logger: time-stamped lines on standard error.
#pragma once

#include <string_view>

namespace logger {

// Writes "YYYY/MM/DD HH:MM:SS TEXT" and a line break, unless TEXT already ends
// with one, in a single write so that lines of concurrent writers never mix.
void Print(std::string_view text);

}  // namespace logger
