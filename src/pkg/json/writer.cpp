#include "pkg/json/writer.hpp"

#include <charconv>

#include "pkg/strutil/strutil.hpp"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// True for the bytes AppendString copies unchanged.
constexpr bool Plain(unsigned char c) {
  // 0x7f counts as plain and is copied raw, while bytes from 0x80 up take the UTF-8 path instead.
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

template <class Int>
void AppendInteger(std::string& out, Int v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 24 bytes hold any 64-bit integer
  out.append(buf, end);
}

}  // namespace

void AppendString(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t run = i;
    while (run < s.size() && Plain(static_cast<unsigned char>(s[run]))) ++run;
    out.append(s.data() + i, run - i);
    i = run;
    // Stops when the plain run reached the end, so the index read below is always in range.
    if (i == s.size()) break;

    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:  // other control bytes and < > &, which must not open markup
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
      }
      ++i;
      continue;
    }
    std::optional<strutil::Rune> rune = strutil::DecodeRune(s.substr(i));
    // Only the first byte is consumed on failure and the rest is tried again, so a truncated E4 BD
    // gives two replacements.
    if (!rune) {
      // One replacement per stray byte keeps the output valid UTF-8.
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript source.
    if (rune->value == 0x2028 || rune->value == 0x2029) {
      out += rune->value == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.data() + i, rune->size);
    }
    i += rune->size;
  }
  out += '"';
}

void AppendInt(std::string& out, std::int64_t v) { AppendInteger(out, v); }
void AppendUint(std::string& out, std::uint64_t v) { AppendInteger(out, v); }
void AppendBool(std::string& out, bool v) { out += v ? "true" : "false"; }
void AppendNull(std::string& out) { out += "null"; }

ObjectWriter::ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

std::string& ObjectWriter::Key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += key;
  out_ += "\":";
  // The caller must append exactly one value next, or the object text is left malformed.
  return out_;
}

void ObjectWriter::String(std::string_view key, std::string_view value) {
  // Omitted members never call Key, so they add neither a key nor a comma.
  if (!value.empty()) AppendString(Key(key), value);
}

void ObjectWriter::Int(std::string_view key, std::int64_t value) {
  if (value != 0) AppendInt(Key(key), value);
}

void ObjectWriter::Uint(std::string_view key, std::uint64_t value) {
  if (value != 0) AppendUint(Key(key), value);
}

void ObjectWriter::Bool(std::string_view key, bool value) {
  if (value) AppendBool(Key(key), value);
}

void ObjectWriter::Close() { out_ += '}'; }

std::string Merge(std::span<const std::string_view> parts) {
  auto absent = [](std::string_view p) { return p.empty() || p == "null"; };

  // Trailing absent parts are dropped first, so that last names the final present part, which is
  // the one that keeps its closing bracket.
  std::size_t count = parts.size();
  while (count > 0 && absent(parts[count - 1])) --count;
  if (count == 0) return {};
  // A single present part is returned as it is, whether it is a scalar or an empty container.
  if (count == 1) return std::string(parts[0]);
  const std::size_t last = count - 1;

  std::string out;
  char opening = 0;
  char closing = 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view p = parts[i];
    if (absent(p)) continue;
    if (opening == 0) {
      opening = p[0];
      closing = opening == '{' ? '}' : opening == '[' ? ']' : 0;
    }
    if (closing == 0) continue;  // scalars cannot be joined
    // Sizes under 3 are {} and []. For {"a":1} then {}, the first part loses its '}' because it is
    // not last, and the empty last part restores it, giving {"a":1}.
    if (p.size() < 3) {
      // An empty container adds no members but may have to close the result.
      if (i == last && written > 0) out += closing;
      continue;
    }
    if (written > 0) {
      out += ',';
      // Every part after the first written one drops its opening bracket and follows a comma.
      p.remove_prefix(1);
    }
    if (i != last) p.remove_suffix(1);
    out += p;
    ++written;
  }
  // Reached when no part had members, as with {} and {}, which gives {}.
  if (out.empty()) {
    out += opening;
    if (closing != 0) out += closing;
  }
  return out;
}

}  // namespace json
