/*
 * Decodes and encodes single UTF-8 code points and quotes text for messages. Quote walks the input
 * with DecodeRune. It escapes invalid bytes and control characters in hex, gives the named
 * controls their short escapes, and copies printable characters raw. IsPrintable and AppendHex
 * serve only Quote.
 */
#include "pkg/strutil/strutil.hpp"

namespace strutil {

std::optional<Rune> DecodeRune(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Rune{b0, 1};
  std::size_t n;
  char32_t cp;
  char32_t min;
  // Lead bytes 0xC0 and 0xC1 can only start overlong forms, and 0xF5 and above only values past
  // U+10FFFF, so none of them get a branch. Each branch keeps the payload bits of the lead byte
  // and the smallest value its length may encode.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Each continuation byte must be 10xxxxxx and adds six bits; C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlongs the lead-byte ranges let through, such as E0 80 80, and the
  // other tests reject surrogates and F4 90 80 80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Rune{cp, n};
}

// Expects a valid code point; it does no range or surrogate check of its own.
void AppendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

namespace {

// Characters that take up no visible space or break lines; everything else
// above ASCII is shown raw.
bool IsPrintable(char32_t r) {
  if (r >= 0x80 && r <= 0xA0) return false;
  if (r == 0xAD) return false;
  if (r >= 0x2000 && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202F) return false;
  if (r >= 0x205F && r <= 0x206F) return false;
  if (r == 0x3000 || r == 0xFEFF) return false;
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  if (r >= 0xE000 && r <= 0xF8FF) return false;
  return true;
}

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, char32_t value, int digits) {
  // Writes the low `digits` hex digits of value, most significant first; 0x1B with 2 digits gives
  // "1b".
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  while (!s.empty()) {
    auto rune = DecodeRune(s);
    // An undecodable byte is escaped alone and decoding resumes at the next byte, so one bad lead
    // byte does not swallow valid text after it.
    if (!rune) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(s[0]), 2);
      s.remove_prefix(1);
      continue;
    }
    const char32_t r = rune->value;
    switch (r) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        // Remaining C0 controls and DEL take the same \xNN form as invalid bytes.
        if (r < 0x20 || r == 0x7F) {
          out += "\\x";
          AppendHex(out, r, 2);
        } else if (r < 0x80 || IsPrintable(r)) {
          out.append(s.substr(0, rune->size));
        } else if (r < 0x10000) {
          out += "\\u";
          AppendHex(out, r, 4);
        } else {
          out += "\\U";
          AppendHex(out, r, 8);
        }
    }
    s.remove_prefix(rune->size);
  }
  out += '"';
  return out;
}

}  // namespace strutil
