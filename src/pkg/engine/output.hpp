// The engine's own output: whole-line writes to standard output or error
// (one write each, so concurrent lines never mix), the tags of its notices,
// and the "YYYY/MM/DD - HH:MM:SS" time of its log lines.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kDebugTag = "[AGENT-debug] ";
inline constexpr std::string_view kAccessTag = "[AGENT]";
inline constexpr std::string_view kRecoveryTag = "[AGENT-recovery]";

void WriteOut(int fd, std::string_view text);
// A debug notice line on standard output: the tag, the text, a line break.
void DebugNotice(std::string_view text);
std::string DashStamp(std::time_t t);

// Pads by characters (UTF-8 code points), as column layouts need.
std::string PadLeft(std::string_view text, std::size_t width);
std::string PadRight(std::string_view text, std::size_t width);

}  // namespace engine
