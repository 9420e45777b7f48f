#include "pkg/json/reader.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>

#include "pkg/strutil/strutil.hpp"

namespace json {

namespace {

namespace bj = boost::json;

// Deep enough for any real body, shallow enough for the parser's recursion
// to stay well inside a thread's stack.
constexpr std::size_t kMaxDepth = 1000;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Replaces each byte that is not part of a valid UTF-8 sequence by U+FFFD.
void AppendRepaired(std::string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += s[i++];
      continue;
    }
    std::optional<strutil::Rune> rune = strutil::DecodeRune(s.substr(i));
    if (!rune) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s.data() + i, rune->size);
    i += rune->size;
  }
}

// Builds a Value tree from parser events. Open containers sit on a stack of
// pointers; a pointer into a parent's vector stays valid while the child is
// open because the parent only grows after the child closes.
class TreeBuilder {
 public:
  static constexpr std::size_t max_array_size = -1;
  static constexpr std::size_t max_object_size = -1;
  static constexpr std::size_t max_string_size = -1;
  static constexpr std::size_t max_key_size = -1;

  Value root;

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }

  bool on_object_begin(bj::error_code&) {
    Open(Value::Kind::kObject);
    return true;
  }
  bool on_object_end(std::size_t, bj::error_code&) {
    open_.pop_back();
    return true;
  }
  bool on_array_begin(bj::error_code&) {
    Open(Value::Kind::kArray);
    return true;
  }
  bool on_array_end(std::size_t, bj::error_code&) {
    open_.pop_back();
    return true;
  }

  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    part_.append(s.data(), s.size());
    std::string key;
    AppendRepaired(key, part_);
    part_.clear();
    open_.back()->members.emplace_back(std::move(key), Value{});
    return true;
  }

  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
    part_.append(s.data(), s.size());
    Value& v = Scalar(Value::Kind::kString);
    AppendRepaired(v.text, part_);
    part_.clear();
    return true;
  }

  bool on_number_part(bj::string_view s, bj::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t, bj::string_view s, bj::error_code&) { return Number(s); }
  bool on_uint64(std::uint64_t, bj::string_view s, bj::error_code&) { return Number(s); }
  bool on_double(double, bj::string_view s, bj::error_code&) { return Number(s); }

  bool on_bool(bool b, bj::error_code&) {
    Scalar(Value::Kind::kBool).boolean = b;
    return true;
  }
  bool on_null(bj::error_code&) {
    Scalar(Value::Kind::kNull);
    return true;
  }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }

 private:
  // The slot the next value fills: the root, a new array item, or the value
  // of the member whose key came last.
  Value& Slot() {
    if (open_.empty()) return root;
    Value& parent = *open_.back();
    if (parent.kind == Value::Kind::kArray) return parent.items.emplace_back();
    return parent.members.back().second;
  }
  void Open(Value::Kind kind) {
    Value& v = Slot();
    v.kind = kind;
    open_.push_back(&v);
  }
  Value& Scalar(Value::Kind kind) {
    Value& v = Slot();
    v.kind = kind;
    return v;
  }
  bool Number(bj::string_view s) {
    part_.append(s.data(), s.size());
    Scalar(Value::Kind::kNumber).text = std::move(part_);
    part_.clear();
    return true;
  }

  std::vector<Value*> open_;
  std::string part_;
};

// Rewrites the \u escape of a UTF-16 surrogate that has no partner into
// \ufffd before the parser sees it: the parser rejects such escapes, while
// clients expect them read as U+FFFD like any other broken text. It follows
// only string boundaries and escapes; everything else passes unchanged, and an
// unfinished escape is held back until the next piece.
class SurrogateFilter {
 public:
  void Feed(std::string_view piece, std::string& out) {
    for (char c : piece) Step(c, out);
  }
  // At the end of input a held-back escape is inside an unterminated string,
  // which the parser reports anyway.
  void End(std::string& out) {
    out += pending_;
    pending_.clear();
  }

 private:
  enum class State : std::uint8_t { kOutside, kString, kEscape };

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // The code unit of the \uXXXX escape at pending_[at]; -1 if malformed.
  int Unit(std::size_t at) const {
    int v = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      const int h = Hex(pending_[i]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }
  // Emits \ufffd for the first escape and runs what followed it again.
  void Replace(std::string& out) {
    std::string rest = pending_.substr(6);
    pending_.clear();
    out += "\\ufffd";
    state_ = State::kString;
    for (char c : rest) Step(c, out);
  }
  void Pass(std::string& out) {
    out += pending_;
    pending_.clear();
    state_ = State::kString;
  }

  void Step(char c, std::string& out) {
    switch (state_) {
      case State::kOutside:
        if (c == '"') state_ = State::kString;
        out += c;
        return;
      case State::kString:
        if (c == '\\') {
          pending_ = c;
          state_ = State::kEscape;
          return;
        }
        if (c == '"') state_ = State::kOutside;
        out += c;
        return;
      case State::kEscape:
        break;
    }
    pending_ += c;
    const std::size_t n = pending_.size();
    if (n == 2) {
      if (c != 'u') Pass(out);  // a short escape such as \n
      return;
    }
    if (n < 6) {
      if (Hex(c) < 0) Pass(out);  // malformed: the parser says so
      return;
    }
    if (n == 6) {
      const int unit = Unit(0);
      if (unit < 0 || unit < 0xD800 || unit > 0xDFFF) return Pass(out);
      if (unit >= 0xDC00) {  // a low surrogate with nothing before it
        pending_.clear();
        out += "\\ufffd";
        state_ = State::kString;
      }
      return;  // a high surrogate waits for its partner
    }
    if ((n == 7 && c != '\\') || (n == 8 && c != 'u') || (n > 8 && Hex(c) < 0)) {
      return Replace(out);
    }
    if (n < 12) return;
    const int low = Unit(6);
    if (low >= 0xDC00 && low <= 0xDFFF) return Pass(out);
    Replace(out);
  }

  State state_ = State::kOutside;
  std::string pending_;
};

bj::parse_options Options() {
  bj::parse_options opt;
  opt.max_depth = kMaxDepth;
  opt.allow_invalid_utf8 = true;  // repaired to U+FFFD by the builder
  return opt;
}

errors::Error SyntaxError(const bj::error_code& ec) {
  if (ec == bj::error::syntax) return errors::Error{"json: syntax error"};
  return errors::Error{"json: syntax error: " + ec.message()};  // e.g. "expected hex digit"
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "bool";
    case Value::Kind::kNumber:
      return "number";
    case Value::Kind::kString:
      return "string";
    case Value::Kind::kArray:
      return "array";
    case Value::Kind::kObject:
      return "object";
  }
  return "value";
}

// Simple case folding to one representative per orbit (lower case where
// there is one), for the scripts field names plausibly use.
char32_t Fold(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 0x20 : r;
  switch (r) {
    case 0x00B5:
      return 0x03BC;  // micro sign -> mu
    case 0x0178:
      return 0x00FF;
    case 0x017F:
      return 's';  // long s
    case 0x212A:
      return 'k';  // Kelvin sign
    case 0x212B:
      return 0x00E5;  // Angstrom sign
    case 0x2126:
      return 0x03C9;  // Ohm sign
    case 0x0386:
      return 0x03AC;
    case 0x038C:
      return 0x03CC;
    case 0x03C2:
      return 0x03C3;  // final sigma
    case 0x03D0:
      return 0x03B2;
    case 0x03D1:
      return 0x03B8;
    case 0x03F4:
      return 0x03B8;
    case 0x03D5:
      return 0x03C6;
    case 0x03D6:
      return 0x03C0;
    case 0x03F0:
      return 0x03BA;
    case 0x03F1:
      return 0x03C1;
    case 0x03F5:
      return 0x03B5;
    case 0x0345:
      return 0x03B9;
    case 0x1FBE:
      return 0x03B9;
    case 0x04C0:
      return 0x04CF;
  }
  if (r >= 0x00C0 && r <= 0x00DE && r != 0x00D7) return r + 0x20;
  if (r >= 0x0100 && r <= 0x017E) {
    // Latin Extended-A pairs: upper case on even code points, except the
    // two runs where it sits on odd ones; U+0130, U+0131 and U+0138 have no
    // simple fold.
    if (r == 0x0130 || r == 0x0131 || r == 0x0138 || r == 0x0149) return r;
    const bool odd_upper = (r >= 0x0139 && r <= 0x0148) || (r >= 0x0179 && r <= 0x017E);
    return odd_upper ? ((r & 1) ? r + 1 : r) : (r | 1);
  }
  if (r >= 0x0388 && r <= 0x038A) return r + 0x25;
  if (r >= 0x038E && r <= 0x038F) return r + 0x3F;
  if (r >= 0x0391 && r <= 0x03AB && r != 0x03A2) return r + 0x20;
  if (r >= 0x03D8 && r <= 0x03EF) return r | 1;
  if (r >= 0x0400 && r <= 0x040F) return r + 0x50;
  if (r >= 0x0410 && r <= 0x042F) return r + 0x20;
  if ((r >= 0x0460 && r <= 0x0481) || (r >= 0x048A && r <= 0x04BF) ||
      (r >= 0x04D0 && r <= 0x052F)) {
    return r | 1;
  }
  if (r >= 0x04C1 && r <= 0x04CE) return (r & 1) ? r + 1 : r;
  return r;
}

// The next rune of s at i, advancing i; a stray byte stands for itself.
char32_t NextRune(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::optional<strutil::Rune> rune = strutil::DecodeRune(s.substr(i));
  if (!rune) {
    ++i;
    return 0x110000 + c;  // outside Unicode, so it only equals itself
  }
  i += rune->size;
  return rune->value;
}

}  // namespace

// ---- StreamReader ----------------------------------------------------------

struct StreamReader::Impl {
  bj::basic_parser<TreeBuilder> parser{Options()};
  SurrogateFilter filter;
  std::string filtered;
  bool seen_value_byte = false;  // "EOF" versus "unexpected EOF"
  bool ended = false;
  std::optional<errors::Error> error;
};

StreamReader::StreamReader() : impl_(std::make_unique<Impl>()) {}
StreamReader::~StreamReader() = default;

errors::Result<bool> StreamReader::Feed(std::string_view piece) {
  Impl& s = *impl_;
  if (s.error) return std::unexpected(*s.error);
  if (s.parser.done()) return true;
  if (s.ended) return false;
  if (piece.empty()) {
    s.ended = true;
  } else if (!s.seen_value_byte) {
    for (char c : piece) {
      if (!IsSpace(c)) {
        s.seen_value_byte = true;
        break;
      }
    }
  }
  s.filtered.clear();
  if (s.ended) {
    s.filter.End(s.filtered);
  } else {
    s.filter.Feed(piece, s.filtered);
  }
  bj::error_code ec;
  s.parser.write_some(!s.ended, s.filtered.data(), s.filtered.size(), ec);
  if (ec == bj::error::incomplete) {
    s.error = errors::Error{s.seen_value_byte ? "unexpected EOF" : "EOF"};
  } else if (ec) {
    s.error = SyntaxError(ec);
  }
  if (s.error) return std::unexpected(*s.error);
  return s.parser.done();
}

errors::Result<Value> StreamReader::Finish() {
  if (!impl_->parser.done() && !impl_->ended) {
    if (errors::Result<bool> r = Feed({}); !r) return std::unexpected(std::move(r).error());
  }
  if (impl_->error) return std::unexpected(*impl_->error);
  if (!impl_->parser.done()) return errors::Fail("unexpected EOF");
  return std::move(impl_->parser.handler().root);
}

errors::Result<Value> Parse(std::string_view raw) {
  std::string text;
  SurrogateFilter filter;
  filter.Feed(raw, text);
  filter.End(text);
  bj::basic_parser<TreeBuilder> parser{Options()};
  bj::error_code ec;
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (ec == bj::error::incomplete) return errors::Fail("unexpected end of JSON input");
  if (ec) return std::unexpected(SyntaxError(ec));
  // The parser has consumed trailing white space; anything left is extra.
  if (used < text.size()) {
    return errors::Fail("json: invalid character " +
                        strutil::Quote(std::string_view(text).substr(used, 1)) +
                        " after top-level value");
  }
  return std::move(parser.handler().root);
}

// ---- matching --------------------------------------------------------------

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (Fold(NextRune(a, i)) != Fold(NextRune(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::optional<std::size_t> Decoder::Match(std::span<const std::string_view> keys,
                                          std::string_view key) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (EqualFold(keys[i], key)) return i;
  }
  return std::nullopt;
}

// ---- Decoder ---------------------------------------------------------------

void Decoder::TypeError(const Value& v, std::string_view type_name) {
  if (error_) return;  // the first failure is the one reported
  std::string what(KindName(v.kind));
  if (v.kind == Value::Kind::kNumber && (type_name == "int64" || type_name == "uint64")) {
    what += ' ';
    what += v.text;
  }
  std::string message = "json: cannot unmarshal " + what + " into ";
  if (path_.empty()) {
    message += "value";
  } else {
    message += "field \"";
    for (std::size_t i = 0; i < path_.size(); ++i) {
      if (i != 0) message += '.';
      message += path_[i];
    }
    message += '"';
  }
  message += " of type ";
  message += type_name;
  error_ = errors::Error{std::move(message)};
}

void Decoder::Read(const Value& v, std::string& out) {
  if (v.kind == Value::Kind::kNull) return;
  if (v.kind != Value::Kind::kString) return TypeError(v, "string");
  out = v.text;
}

void Decoder::Read(const Value& v, std::int64_t& out) {
  if (v.kind == Value::Kind::kNull) return;
  if (v.kind != Value::Kind::kNumber) return TypeError(v, "int64");
  // Only an integer literal in range fits; 1.0 and 1e2 do not.
  std::int64_t n = 0;
  const char* end = v.text.data() + v.text.size();
  auto [p, ec] = std::from_chars(v.text.data(), end, n);
  if (ec != std::errc{} || p != end) return TypeError(v, "int64");
  out = n;
}

void Decoder::Read(const Value& v, std::uint64_t& out) {
  if (v.kind == Value::Kind::kNull) return;
  if (v.kind != Value::Kind::kNumber) return TypeError(v, "uint64");
  std::uint64_t n = 0;
  const char* end = v.text.data() + v.text.size();
  auto [p, ec] = std::from_chars(v.text.data(), end, n);
  if (ec != std::errc{} || p != end) return TypeError(v, "uint64");
  out = n;
}

void Decoder::Read(const Value& v, bool& out) {
  if (v.kind == Value::Kind::kNull) return;
  if (v.kind != Value::Kind::kBool) return TypeError(v, "bool");
  out = v.boolean;
}

errors::Result<void> Decoder::Status() const {
  if (error_) return std::unexpected(*error_);
  return {};
}

}  // namespace json
