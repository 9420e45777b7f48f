// The JSON reader: parses request bodies and stored JSON texts into a small
// tree that keeps object members in document order (duplicates included),
// then fills records from it the way a lenient client library would:
//   - a key matches a field exactly, else under Unicode simple case folding
//     ("PATH", "Path" and "pAth" all fill the field "path");
//   - keys matching no field are ignored; a later duplicate key wins;
//   - null leaves a field as it is;
//   - a value of the wrong JSON type fails the read with a type message, but
//     the remaining keys are still read.
// Invalid UTF-8 inside strings and keys is accepted and each bad byte becomes
// U+FFFD.
//
// Streaming (request bodies): feed chunks until Feed() says the first value
// is complete, then Finish(). Bytes after the first value are never looked at.
//
//   json::StreamReader reader;
//   for (;;) {
//     auto done = reader.Feed(chunk);   // chunk == "" marks the end
//     if (!done) return error;          // a syntax error
//     if (*done || chunk.empty()) break;
//   }
//   errors::Result<json::Value> v = reader.Finish();  // "EOF", "unexpected EOF", ...
//   errors::Result<void> r = json::Decode(*v, record);
//
// A record is readable when it has
//   void DecodeJSON(json::Decoder& d, const json::Value& v);
// which calls d.Object(v, "TypeName", keys, setter); see models/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace json {

// A parsed JSON value.
struct Value {
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  // kString: the decoded text (valid UTF-8); kNumber: the literal as written.
  std::string text;
  std::vector<Value> items;                            // kArray
  std::vector<std::pair<std::string, Value>> members;  // kObject, document order
};

// Reads the first JSON value of a byte stream fed in pieces.
class StreamReader {
 public:
  StreamReader();
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // Feeds the next piece; an empty piece marks the end of the input. Gives
  // true once the first value is complete (the rest of the piece is not
  // examined), false when more input is needed, or the syntax error.
  errors::Result<bool> Feed(std::string_view piece);

  // The value once complete; otherwise "EOF" when the input held nothing but
  // white space, "unexpected EOF" when it ended inside the value, or the
  // syntax error seen by Feed.
  errors::Result<Value> Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads a whole text: exactly one value with optional white space around it.
// "unexpected end of JSON input" when the text ends early.
errors::Result<Value> Parse(std::string_view text);

// True when a and b are equal under simple case folding (ASCII, Latin-1,
// Greek, Cyrillic, plus K/k/U+212A and s/S/U+017F).
bool EqualFold(std::string_view a, std::string_view b);

// Fills records from values. Keeps the first type error and keeps going.
class Decoder {
 public:
  void Read(const Value& v, std::string& out);
  void Read(const Value& v, std::int64_t& out);
  void Read(const Value& v, std::uint64_t& out);
  void Read(const Value& v, bool& out);

  // null gives an absent value; anything else a present one read in place.
  template <class T>
  void Read(const Value& v, std::optional<T>& out) {
    if (v.kind == Value::Kind::kNull) {
      out.reset();
      return;
    }
    if (!out) out.emplace();
    Read(v, *out);
  }

  template <class T>
  void Read(const Value& v, std::vector<T>& out) {
    if (v.kind == Value::Kind::kNull) return;
    if (v.kind != Value::Kind::kArray) {
      TypeError(v, "array");
      return;
    }
    out.clear();
    out.resize(v.items.size());
    for (std::size_t i = 0; i < v.items.size(); ++i) Read(v.items[i], out[i]);
  }

  template <class T>
  requires requires(T& t, Decoder& d, const Value& v) { t.DecodeJSON(d, v); }
  void Read(const Value& v, T& out) { out.DecodeJSON(*this, v); }

  // Walks an object's members in document order and calls
  // set(field_index, member_value) for each key that matches keys[index].
  // null does nothing; any other kind is a type error naming type_name.
  template <class F>
  void Object(const Value& v, std::string_view type_name, std::span<const std::string_view> keys,
              F&& set) {
    if (v.kind == Value::Kind::kNull) return;
    if (v.kind != Value::Kind::kObject) {
      TypeError(v, type_name);
      return;
    }
    for (const auto& [key, member] : v.members) {
      std::optional<std::size_t> i = Match(keys, key);
      if (!i) continue;
      path_.push_back(keys[*i]);
      set(*i, member);
      path_.pop_back();
    }
  }

  // The first type error, if any.
  errors::Result<void> Status() const;

  // The index of the field a key fills: exact match first, then folded.
  static std::optional<std::size_t> Match(std::span<const std::string_view> keys,
                                          std::string_view key);

 private:
  void TypeError(const Value& v, std::string_view type_name);

  std::vector<std::string_view> path_;
  std::optional<errors::Error> error_;
};

// Fills out from v; the first type error, if any.
template <class T>
errors::Result<void> Decode(const Value& v, T& out) {
  Decoder d;
  d.Read(v, out);
  return d.Status();
}

}  // namespace json
