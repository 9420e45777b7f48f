// The compact JSON writer behind every API answer. Output is byte-exact:
// no white space, and strings escaped so that the text is safe to embed in
// HTML and always valid UTF-8:
//   \" \\ \n \r \t; other bytes below 0x20 as \u00xx (lowercase hex);
//   < > & as \u003c \u003e \u0026; U+2028 U+2029 as \u2028 \u2029;
//   each byte outside a valid UTF-8 sequence as \ufffd; all else raw.
//
//   std::string out;
//   json::ObjectWriter o(out);
//   o.String("error", err);      // left out when empty
//   o.Int("success", -1);        // left out when 0
//   json::AppendNull(o.Key("dnsList"));  // always written
//   o.Close();                   // out == {"error":"...","success":-1,"dnsList":null}
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace json {

// Appends s as a quoted, escaped JSON string.
void AppendString(std::string& out, std::string_view s);
void AppendInt(std::string& out, std::int64_t v);
void AppendUint(std::string& out, std::uint64_t v);
void AppendBool(std::string& out, bool v);
void AppendNull(std::string& out);

// Writes one object member by member; '{' at construction, '}' at Close().
// Keys are program literals and are written without escaping.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out);
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Members with the "left out when empty" rule.
  void String(std::string_view key, std::string_view value);  // omitted when empty
  void Int(std::string_view key, std::int64_t value);         // omitted when 0
  void Uint(std::string_view key, std::uint64_t value);       // omitted when 0
  void Bool(std::string_view key, bool value);                // omitted when false

  // Writes the key (and a separating comma) and returns the buffer, so that
  // the caller appends the value itself. Used for members never left out
  // and for nested records.
  std::string& Key(std::string_view key);

  void Close();

 private:
  std::string& out_;
  bool first_ = true;
};

// Joins JSON texts of objects (or arrays) into one by dropping the inner
// braces: Merge({R"({"error":"x"})", R"({"result":1})"}) gives
// {"error":"x","result":1}; an empty part ({} or []) adds nothing, an empty
// view or the text null counts as absent. This is how a composed answer puts
// its envelope keys first and "result" last.
std::string Merge(std::span<const std::string_view> parts);
inline std::string Merge(std::initializer_list<std::string_view> parts) {
  return Merge(std::span<const std::string_view>(parts.begin(), parts.size()));
}

}  // namespace json
