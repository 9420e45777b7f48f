// Small text helpers shared by the parser messages, the route-table messages
// and the access log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strutil {

// The text in double quotes with backslash escapes, the way error messages
// quote a rejected value: \" \\ \a \b \f \n \r \t \v, other control bytes and
// invalid UTF-8 bytes as \xNN, non-printing characters as \uNNNN; printable
// UTF-8 stays raw. Quote("a\tb") == "\"a\\tb\"".
std::string Quote(std::string_view text);

// Decodes one UTF-8 sequence at the front of text. Returns the code point and
// its length, or nullopt for an invalid or truncated sequence (overlongs,
// surrogates and values above U+10FFFF are invalid).
struct Rune {
  char32_t value;
  std::size_t size;
};
std::optional<Rune> DecodeRune(std::string_view text);

// Appends the UTF-8 encoding of a code point.
void AppendRune(std::string& out, char32_t rune);

}  // namespace strutil
