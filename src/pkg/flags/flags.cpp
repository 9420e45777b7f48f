/*
 * Parses command-line arguments against a list of options, each of which writes into a bool,
 * 64-bit integer or string target, and builds the matching help text. Parse walks the arguments
 * with one shared cursor and hands each recognised option to a local apply step, which may consume
 * the next argument as the option's value. It then fills defaults for options the arguments left
 * unset and returns the positional arguments. Failures and the help request come back as a Stop,
 * which Report prints.
 */
#include "pkg/flags/flags.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "pkg/strutil/strutil.hpp"

namespace flags {
namespace {

// The built-in help switch is kept outside options_ and searched after them, so a caller's option
// named "help" or 'h' shadows it. Its target is null and never written, because apply returns the
// help text before any store.
const Option kHelpOption{"help", 'h', "Show this help message", "", static_cast<bool*>(nullptr)};

// Identity is by address, so only this object counts, not another option with the same names.
bool IsHelp(const Option& o) { return &o == &kHelpOption; }

bool TakesValue(const Option& o) { return !std::holds_alternative<bool*>(o.target); }

const char* KindName(const Option& o) {
  return std::holds_alternative<std::int64_t*>(o.target) ? "int" : "string";
}

// "-p, --port", "--addr" or "-x": how messages name an option.
std::string DisplayName(const Option& o) {
  std::string s;
  if (o.short_name != 0) {
    s = {'-', o.short_name};
    if (!o.long_name.empty()) s += ", ";
  }
  if (!o.long_name.empty()) {
    s += "--";
    s += o.long_name;
  }
  return s;
}

// An argument names an option when it is "-x..." or "--x..." (x not a dash);
// "-", "--" and anything starting with "---" are positional.
bool LooksLikeOption(std::string_view arg) {
  if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') return true;
  return arg.size() > 2 && arg[0] == '-' && arg[1] == '-' && arg[2] != '-';
}

// The first UTF-8 character of text and its length; an invalid byte reads as
// U+FFFD of length 1 so that messages stay valid UTF-8.
std::pair<std::string, std::size_t> FirstRune(std::string_view text) {
  if (auto r = strutil::DecodeRune(text)) return {std::string(text.substr(0, r->size)), r->size};
  return {"\xef\xbf\xbd", 1};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A double-quoted literal with backslash escapes (\a \b \f \n \r \t \v \\ \"
// \xNN \NNN \uNNNN \UNNNNNNNN); nothing may follow the closing quote.
std::optional<std::string> Unquote(std::string_view in) {
  // For the input "a\x41" with its quotes, the 'a' is copied and the \x escape reads the two hex
  // digits 41, so the result is "aA".
  if (in.size() < 2 || in.front() != '"' || in.back() != '"') return std::nullopt;
  in = in.substr(1, in.size() - 2);
  std::string out;
  // Decided once for the whole literal: a single backslash anywhere lets every invalid byte
  // through as U+FFFD.
  bool escaped = in.find('\\') != std::string_view::npos;
  while (!in.empty()) {
    const char c = in[0];
    if (c == '"' || c == '\n') return std::nullopt;
    if (static_cast<unsigned char>(c) >= 0x80) {
      auto r = strutil::DecodeRune(in);
      // Without escapes the text must be valid UTF-8; with them a bad byte
      // becomes U+FFFD.
      if (!r && !escaped) return std::nullopt;
      const std::size_t n = r ? r->size : 1;
      out.append(r ? in.substr(0, n) : std::string_view("\xef\xbf\xbd"));
      in.remove_prefix(n);
      continue;
    }
    if (c != '\\') {
      out += c;
      in.remove_prefix(1);
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (in.size() < 2) return std::nullopt;
    const char e = in[1];
    in.remove_prefix(2);
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x':
      case 'u':
      case 'U': {
        const std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        if (in.size() < n) return std::nullopt;
        char32_t v = 0;
        for (std::size_t j = 0; j < n; ++j) {
          const int d = HexDigit(in[j]);
          if (d < 0) return std::nullopt;
          v = v << 4 | static_cast<char32_t>(d);
        }
        in.remove_prefix(n);
        if (e == 'x') {
          out += static_cast<char>(v);  // a single byte, not necessarily UTF-8
        } else {
          if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
          strutil::AppendRune(out, v);
        }
        break;
      }
      // Octal takes exactly three digits, the first being e; "\377" gives 255, while "\400" gives
      // 256 and is refused.
      case '0': case '1': case '2': case '3':
      case '4': case '5': case '6': case '7': {
        if (in.size() < 2) return std::nullopt;
        unsigned v = static_cast<unsigned>(e - '0');
        for (std::size_t j = 0; j < 2; ++j) {
          if (in[j] < '0' || in[j] > '7') return std::nullopt;
          v = v << 3 | static_cast<unsigned>(in[j] - '0');
        }
        in.remove_prefix(2);
        if (v > 255) return std::nullopt;
        out += static_cast<char>(v);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Decimal with an optional sign, 64-bit. The message quotes the rejected text.
// The digits are read as unsigned first, so a 64-bit unsigned overflow is
// reported at once while a merely too large signed value yields to a later
// bad character.
std::expected<std::int64_t, std::string> ParseInt(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return std::unexpected("parsing " + strutil::Quote(text) + ": " + std::string(why));
  };
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return fail("invalid syntax");
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail("invalid syntax");
    const auto d = static_cast<std::uint64_t>(c - '0');
    // n * 10 + d fits in 64 unsigned bits exactly when n is at most (kMax - d) / 10, so this test
    // runs before multiplying.
    if (n > (kMax - d) / 10) return fail("value out of range");
    n = n * 10 + d;
  }
  constexpr std::uint64_t kCutoff = std::uint64_t{1} << 63;
  // A negative value may reach 2^63, the magnitude of INT64_MIN. ~n + 1 negates it in unsigned
  // arithmetic, so "-9223372036854775808" comes out as INT64_MIN.
  if (negative ? n > kCutoff : n >= kCutoff) return fail("value out of range");
  return negative ? static_cast<std::int64_t>(~n + 1) : static_cast<std::int64_t>(n);
}

// Only called for options that take a value, so a target that is not a string is the integer one.
std::expected<void, std::string> Store(const Option& o, std::string_view value) {
  if (auto* s = std::get_if<std::string*>(&o.target)) {
    **s = std::string(value);
    return {};
  }
  auto n = ParseInt(value);
  if (!n) {
    return std::unexpected("invalid argument for flag `" + DisplayName(o) + "' (expected int): " +
                           n.error());
  }
  *std::get<std::int64_t*>(o.target) = *n;
  return {};
}

// Wrapping: break at the last space that fits, else cut one short and
// end with "-" and an extra line break; at least 10 columns per line.
std::string Wrap(std::string_view text, int width, std::string_view indent) {
  // For width 12 and "aaaa bbbb cccc", the last space within the first 12 bytes is at 9, so the
  // lines are "aaaa bbbb" and, after the indent, "cccc".
  const std::size_t w = static_cast<std::size_t>(width < 10 ? 10 : width);
  auto trim = [](std::string_view s) {
    const auto b = s.find_first_not_of(" \t\n\v\f\r");
    if (b == std::string_view::npos) return std::string_view();
    return s.substr(b, s.find_last_not_of(" \t\n\v\f\r") - b + 1);
  };
  std::string out;
  while (true) {
    // Each line of the source text is wrapped on its own; continuation lines and later lines get
    // the indent, but an empty line does not.
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    std::string wrapped;
    while (line.size() > w) {
      std::string_view suffix;
      std::size_t pos = line.substr(0, w).rfind(' ');
      if (pos == std::string_view::npos) {
        pos = w - 1;
        suffix = "-\n";
      }
      if (!wrapped.empty()) (wrapped += '\n') += indent;
      wrapped += trim(line.substr(0, pos));
      wrapped += suffix;
      line = trim(line.substr(pos));
    }
    if (!line.empty()) {
      if (!wrapped.empty()) (wrapped += '\n') += indent;
      wrapped += line;
    }
    if (!out.empty()) {
      out += '\n';
      if (!wrapped.empty()) out += indent;
    }
    out += wrapped;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace

Parser::Parser(std::string_view argv0, std::vector<Option> options)
    : program_(ProgramName(argv0)), options_(std::move(options)) {}

void Parser::SetWidth(int columns) { width_ = columns > 0 ? columns : 80; }

std::expected<std::vector<std::string>, Stop> Parser::Parse(
    std::span<const std::string> args) const {
  auto error = [](std::string text) { return std::unexpected(Stop{false, std::move(text)}); };
  auto by_long = [&](std::string_view name) -> const Option* {
    for (const Option& o : options_)
      if (!o.long_name.empty() && o.long_name == name) return &o;
    return name == kHelpOption.long_name ? &kHelpOption : nullptr;
  };
  // letter is one UTF-8 character. Short names are single chars, so a multi-byte letter never
  // matches and is reported as unknown.
  auto by_short = [&](std::string_view letter) -> const Option* {
    if (letter.size() != 1) return nullptr;
    for (const Option& o : options_)
      if (o.short_name != 0 && o.short_name == letter[0]) return &o;
    return letter[0] == kHelpOption.short_name ? &kHelpOption : nullptr;
  };

  std::vector<std::string> positional;
  // Marks options set from the arguments, by their index in options_, so the defaults pass leaves
  // them alone.
  std::vector<bool> given(options_.size());
  // A cursor into args shared by the main loop and apply; apply advances it when it takes the
  // following argument as a value.
  std::size_t next = 0;

  // Applies one option; a value comes attached or, when can_take is set, from
  // the next argument.
  auto apply = [&](const Option& o, bool can_take,
                   std::optional<std::string_view> value) -> std::expected<void, Stop> {
    if (!TakesValue(o)) {
      if (value) return error("bool flag `" + DisplayName(o) + "' cannot have an argument");
      if (IsHelp(o)) return std::unexpected(Stop{true, Help()});
      *std::get<bool*>(o.target) = true;
    } else {
      if (!value) {
        // can_take is false for a letter that is not last in its group. In "-vpx", with v a switch
        // and p taking a value, p may not take the next argument, so the parse fails.
        if (!can_take || next == args.size()) {
          return error("expected argument for flag `" + DisplayName(o) + "'");
        }
        const std::string& arg = args[next++];
        // An integer option may take a following argument such as "-5"; any other argument led by
        // a dash is refused as an option.
        const bool negative_number = std::holds_alternative<std::int64_t*>(o.target) &&
                                     arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' &&
                                     arg[1] <= '9';
        if (LooksLikeOption(arg) && !negative_number) {
          return error("expected argument for flag `" + DisplayName(o) + "', but got option `" +
                       arg + "'");
        }
        if (arg == "--") {
          return error("expected argument for flag `" + DisplayName(o) +
                       "', but got double dash `--'");
        }
        value = arg;
      }
      std::string unquoted;
      // A value that opens with a quote must be a whole valid literal; it is then stored unquoted.
      if (!value->empty() && value->front() == '"') {
        auto u = Unquote(*value);
        if (!u) {
          return error("invalid argument for flag `" + DisplayName(o) + "' (expected " +
                       KindName(o) + "): invalid syntax");
        }
        unquoted = std::move(*u);
        value = unquoted;
      }
      if (auto stored = Store(o, *value); !stored) return error(std::move(stored).error());
    }
    // The option's index is its offset from the start of options_.
    if (!IsHelp(o)) given[static_cast<std::size_t>(&o - options_.data())] = true;
    return {};
  };

  while (next < args.size()) {
    const std::string& arg = args[next++];
    if (arg == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(next),
                        args.end());
      break;
    }
    if (!LooksLikeOption(arg)) {
      positional.push_back(arg);
      continue;
    }
    const bool is_long = arg[1] == '-';
    std::string_view name = std::string_view(arg).substr(is_long ? 2 : 1);
    std::optional<std::string_view> value;
    const std::size_t eq = name.find('=');
    // Long options split at the first '='. A short group splits only when '=' directly follows its
    // first letter, so "-p=80" gives p the value "80".
    if (is_long ? eq != std::string_view::npos : eq == 1) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    if (is_long) {
      const Option* o = by_long(name);
      if (o == nullptr) return error("unknown flag `" + std::string(name) + "'");
      if (auto r = apply(*o, true, value); !r) return std::unexpected(std::move(r).error());
      continue;
    }

    // -p80: the rest of the group is the value of its first letter.
    if (!value) {
      // The first letter, decoded as UTF-8, is looked up; only when it takes a value is the rest
      // of the group cut off as that value.
      auto [first, size] = FirstRune(name);
      const Option* o = by_short(first);
      if (size < name.size() && o != nullptr && TakesValue(*o)) {
        value = name.substr(size);
        name = name.substr(0, size);
      }
    }
    while (!name.empty()) {
      auto [letter, size] = FirstRune(name);
      name.remove_prefix(size);
      const Option* o = by_short(letter);
      if (o == nullptr) return error("unknown flag `" + letter + "'");
      // The value, if any, goes only to the first letter of the group; later letters get none.
      if (auto r = apply(*o, name.empty(), value); !r) return std::unexpected(std::move(r).error());
      value.reset();
    }
  }

  for (std::size_t i = 0; i < options_.size(); ++i) {
    const Option& o = options_[i];
    // Defaults fill only options that were not given and have a default text. They are applied
    // after all arguments, so a parse that fails earlier applies none.
    if (given[i] || o.default_text.empty()) continue;
    // A switch's default is true only for the exact text "true"; any other text sets it false.
    if (!TakesValue(o)) {
      *std::get<bool*>(o.target) = o.default_text == "true";
    } else if (auto stored = Store(o, o.default_text); !stored) {
      return error(std::move(stored).error());
    }
  }
  return positional;
}

std::string Parser::Help() const {
  std::size_t longest = kHelpOption.long_name.size();
  for (const Option& o : options_) {
    std::size_t runes = 0;
    // Names are measured in UTF-8 characters rather than bytes.
    for (std::string_view n = o.long_name; !n.empty(); ++runes) n.remove_prefix(FirstRune(n).second);
    longest = std::max(longest, runes);
  }
  // Room for "  -x, --" + name + "=" and at least one space.
  const std::size_t column = longest + 10;
  // With only the help option, longest is 4 and column is 14, so "  -h, --help" (12 characters) is
  // padded with two spaces before its description.
  const std::string indent(column, ' ');

  auto line = [&](const Option& o) {
    std::string s = "  ";
    s += o.short_name != 0 ? std::string{'-', o.short_name} : std::string("  ");
    if (!o.long_name.empty()) {
      s += o.short_name != 0 ? ", " : "  ";
      s += "--";
      s += o.long_name;
    }
    if (TakesValue(o)) s += '=';
    if (!o.description.empty()) {
      s.append(column > s.size() ? column - s.size() : 0, ' ');
      std::string desc(o.description);
      if (!o.default_text.empty()) (desc += " (default: ") += std::string(o.default_text) += ')';
      // Descriptions get the width left after the column, and continuation lines are indented to
      // it.
      s += Wrap(desc, width_ - static_cast<int>(column), indent);
    }
    return s + '\n';
  };

  // Application options appear only when there are some; the help option is always listed last,
  // under its own heading.
  std::string out = "Usage:\n  " + program_ + " [OPTIONS]\n";
  if (!options_.empty()) {
    out += "\nApplication Options:\n";
    for (const Option& o : options_) out += line(o);
  }
  out += "\nHelp Options:\n";
  out += line(kHelpOption);
  return out;
}

// "/usr/bin/app/" gives "app", "///" is cut to "/" and kept, and an empty argv0 gives ".".
std::string ProgramName(std::string_view argv0) {
  while (argv0.size() > 1 && argv0.back() == '/') argv0.remove_suffix(1);
  if (argv0.empty()) return ".";
  if (argv0 == "/") return "/";
  const std::size_t slash = argv0.rfind('/');
  return std::string(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
}

int TerminalWidth(int fd) {
  winsize ws{};
  // Falls back to 80 when the ioctl fails or reports zero columns.
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return 80;
  return ws.ws_col;
}

void Report(const Stop& stop) {
  // Help goes to stdout and errors to stderr, each followed by a newline and flushed at once.
  std::FILE* out = stop.help ? stdout : stderr;
  std::fwrite(stop.text.data(), 1, stop.text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace flags
