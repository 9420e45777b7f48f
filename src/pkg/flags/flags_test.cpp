/*
 * Tests the flags parser against the option table of a small server. A table of argument lists
 * must either fill a Values struct equal to the expected one or stop with an exact mistake
 * message. Separate tests cover the help text, its wrapping at narrow widths, and ProgramName.
 * Each case builds a fresh Values and Parser through MakeParser, so neither defaults nor results
 * carry over from one case to the next. Expected results start from With, which applies the two
 * non-empty defaults before the case's own change.
 */
#include "pkg/flags/flags.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The option set of a small server, with one short boolean to exercise
// groups of short letters.
struct Values {
  bool debug = false;
  std::string addr;
  std::int64_t port = 0;
  std::string username;
  std::string password;
  bool verbose = false;

  // Tie bundles every field into a tuple of references, so operator== compares all six fields in
  // one expression. A field added to the struct but left out of Tie would be ignored by every
  // comparison here.
  auto Tie() const { return std::tie(debug, addr, port, username, password, verbose); }
  bool operator==(const Values& o) const { return Tie() == o.Tie(); }
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Values readably in
// failure messages.
void PrintTo(const Values& v, std::ostream* os) {
  *os << "{debug=" << v.debug << " addr=" << v.addr << " port=" << v.port
      << " username=" << v.username << " password=" << v.password << " verbose=" << v.verbose
      << "}";
}

// The row order of this table is the row order of the help text compared against kHelp below, and
// only addr and port carry defaults. argv0 defaults to a bare name; the help tests pass a full
// path to show that only its last component is printed.
flags::Parser MakeParser(Values& v, std::string_view argv0 = "agent") {
  return flags::Parser(argv0, {
                                  {"debug", 0, "debug model", "", &v.debug},
                                  {"addr", 0, "server addr", "0.0.0.0", &v.addr},
                                  {"port", 'p', "server port", "9932", &v.port},
                                  {"username", 0, "username", "", &v.username},
                                  {"password", 0, "password", "", &v.password},
                                  {"verbose", 'v', "say more", "", &v.verbose},
                              });
}

// Builds what Parse should leave behind: addr and port are set to the defaults given in
// MakeParser, then change mutates the copy in place, so a case only states what differs from the
// defaults.
Values With(auto change) {
  Values v;
  v.addr = "0.0.0.0";
  v.port = 9932;
  change(v);
  return v;
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  // Failing cases leave this default-constructed, and the test never compares it for them.
  Values want;              // when message is empty
  std::string message = {};  // the parser's message, when it must fail
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ParseTest : public testing::TestWithParam<Case> {};

// Each run starts from a zero-initialised Values, so a success case also proves that Parse itself
// wrote the defaults. A failure must be a mistake rather than a help request, and its whole text
// is compared.
TEST_P(ParseTest, FillsValuesOrStopsWithMessage) {
  const Case& c = GetParam();
  Values v;
  auto r = MakeParser(v).Parse(c.args);
  if (c.message.empty()) {
    // gtest evaluates the streamed message only when the assertion fails, so r.error() is read
    // only from a failed result.
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(v, c.want);
  } else {
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().help);
    EXPECT_EQ(r.error().text, c.message);
  }
}

const Values kDefaults = With([](Values&) {});
const Values kPort80 = With([](Values& v) { v.port = 80; });

// The last argument names each generated test after Case::name, so names must be unique and usable
// as identifiers. The cases pin down exact behaviour. A value option that ends a short group takes
// the next argument. One that is not last takes the rest of the group as its value, so -pv tries
// to parse "v". As a separate next argument, -5 is accepted as a number while -x and -bob are
// refused as options, yet "-" and "---x" are taken as values.
INSTANTIATE_TEST_SUITE_P(
    Flags, ParseTest,
    testing::Values(
        // Defaults fill only what was not given; an empty value counts as given.
        Case{"Defaults", {}, kDefaults},
        Case{"EmptyAddrKept", {"--addr="}, With([](Values& v) { v.addr = ""; })},
        Case{"PortZeroKept", {"--port=0"}, With([](Values& v) { v.port = 0; })},
        // Every way of giving a value to a short or long option.
        Case{"ShortSeparate", {"-p", "80"}, kPort80},
        Case{"ShortAttached", {"-p80"}, kPort80},
        Case{"ShortEquals", {"-p=80"}, kPort80},
        Case{"LongSeparate", {"--port", "80"}, kPort80},
        Case{"LongEquals", {"--port=80"}, kPort80},
        Case{"PlusSign", {"--port=+80"}, kPort80},
        Case{"NegativeNumberAsNextArgument", {"--port", "-5"}, With([](Values& v) { v.port = -5; })},
        Case{"Int64Bounds", {"-p", "-9223372036854775808"},
             With([](Values& v) { v.port = INT64_MIN; })},
        Case{"LaterValueWins", {"-p", "1", "--port=80"}, kPort80},
        Case{"ValueThatLooksLikeOptionAttached", {"--username=-bob"},
             With([](Values& v) { v.username = "-bob"; })},
        Case{"NextArgumentTakenWhateverItIs", {"--username", "---x"},
             With([](Values& v) { v.username = "---x"; })},
        Case{"Booleans", {"--debug", "-v"}, With([](Values& v) { v.debug = v.verbose = true; })},
        Case{"ShortGroupLastTakesNext", {"-vp", "80"},
             With([](Values& v) { v.verbose = true, v.port = 80; })},
        // Quoted values are unquoted, numbers included.
        Case{"QuotedString", {"--username", "\"ad\\tmin\\u00e9\\x41\\101\""},
             With([](Values& v) { v.username = "ad\tmin\xc3\xa9" "AA"; })},
        Case{"QuotedInt", {"--port=\"80\""}, kPort80},
        Case{"LoneDashIsValue", {"--username", "-"}, With([](Values& v) { v.username = "-"; })},
        // Positional arguments are skipped; "--" ends the options.
        Case{"PositionalIgnored", {"extra", "-", "---x", "--port", "80", "more"}, kPort80},
        Case{"DoubleDashEnds", {"--", "--port", "80"}, kDefaults},

        // Mistakes, each with its message.
        Case{"UnknownLong", {"--Port", "80"}, {}, "unknown flag `Port'"},
        Case{"UnknownLongWithValue", {"--nope=1"}, {}, "unknown flag `nope'"},
        Case{"UnknownShortInGroup", {"-vx"}, {}, "unknown flag `x'"},
        Case{"UnknownShortNonAscii", {"-\xc3\xa9"}, {}, "unknown flag `\xc3\xa9'"},
        Case{"MissingValueAtEnd", {"--username"}, {}, "expected argument for flag `--username'"},
        Case{"ShortNotLastInGroup", {"-pv"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing \"v\": invalid syntax"},
        Case{"ValueOptionInMiddleOfGroup", {"-vpv", "80"}, {},
             "expected argument for flag `-p, --port'"},
        Case{"DoubleDashAsValue", {"-p", "--"}, {},
             "expected argument for flag `-p, --port', but got double dash `--'"},
        Case{"OptionAsValue", {"--username", "-bob"}, {},
             "expected argument for flag `--username', but got option `-bob'"},
        Case{"OptionAsIntValue", {"--port", "-x"}, {},
             "expected argument for flag `-p, --port', but got option `-x'"},
        Case{"BoolWithValue", {"--debug=true"}, {}, "bool flag `--debug' cannot have an argument"},
        Case{"ShortBoolWithValue", {"-v="}, {}, "bool flag `-v, --verbose' cannot have an argument"},
        Case{"HexPort", {"--port", "0x50"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing \"0x50\": invalid syntax"},
        Case{"EmptyPort", {"--port="}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing \"\": invalid syntax"},
        Case{"SignOnly", {"-p+"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing \"+\": invalid syntax"},
        Case{"PortTooLarge", {"-p", "9223372036854775808"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing "
             "\"9223372036854775808\": value out of range"},
        // Unsigned overflow is found before the bad character; a signed one after it.
        Case{"UnsignedOverflowBeforeBadChar", {"-p", "99999999999999999999x"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing "
             "\"99999999999999999999x\": value out of range"},
        Case{"SignedOverflowThenBadChar", {"-p", "9223372036854775808x"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing "
             "\"9223372036854775808x\": invalid syntax"},
        Case{"MessageQuotesControlBytes", {"-p", "8\t0"}, {},
             "invalid argument for flag `-p, --port' (expected int): parsing \"8\\t0\": invalid syntax"},
        Case{"BadQuotedString", {"--username=\"admin"}, {},
             "invalid argument for flag `--username' (expected string): invalid syntax"},
        Case{"QuotedStringWithTail", {"--username", "\"a\"b\""}, {},
             "invalid argument for flag `--username' (expected string): invalid syntax"},
        Case{"BadEscape", {"--username", "\"\\q\""}, {},
             "invalid argument for flag `--username' (expected string): invalid syntax"},
        Case{"BadQuotedInt", {"--port", "\"80"}, {},
             "invalid argument for flag `-p, --port' (expected int): invalid syntax"},
        // The first mistake wins, even over a later help request.
        Case{"FirstErrorStops", {"--nope", "-h"}, {}, "unknown flag `nope'"}),
    [](const auto& i) { return i.param.name; });

// This is the expected help at the default 80 columns. Options taking a value show a trailing '=',
// and every description starts at column 18, one past the widest name "--username=". The built-in
// help row sits under its own heading. The longest line is the addr row at 48 columns.
constexpr std::string_view kHelp =
    "Usage:\n"
    "  agent [OPTIONS]\n"
    "\n"
    "Application Options:\n"
    "      --debug     debug model\n"
    "      --addr=     server addr (default: 0.0.0.0)\n"
    "  -p, --port=     server port (default: 9932)\n"
    "      --username= username\n"
    "      --password= password\n"
    "  -v, --verbose   say more\n"
    "\n"
    "Help Options:\n"
    "  -h, --help      Show this help message\n";

// Help is found alone, after a valid option, and as the last letter of a short group. Each time, a
// later --nope is never reached, and the program is named by the last component of /usr/bin/agent.
TEST(Help, StopsParsingWithTheHelpText) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"},
                                        {"--port", "80", "--help", "--nope"},
                                        {"-vh"}}) {
    Values v;
    auto r = MakeParser(v, "/usr/bin/agent").Parse(args);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().help);
    EXPECT_EQ(r.error().text, kHelp);
  }
  // -h is a boolean like any other, so a value is refused with the usual bool message. After "--"
  // it is only a positional argument, so Parse succeeds.
  Values v;
  EXPECT_EQ(MakeParser(v).Parse(std::vector<std::string>{"--help=1"}).error().text,
            "bool flag `-h, --help' cannot have an argument");
  EXPECT_TRUE(MakeParser(v).Parse(std::vector<std::string>{"--", "-h"}));
}

// At 47 columns the 48-wide addr row wraps its last word onto a line indented to column 18. The
// 45-wide port row stays whole. Width 0 falls back to 80 and reproduces kHelp exactly.
TEST(Help, WrapsDescriptionsOnNarrowTerminals) {
  Values v;
  flags::Parser p = MakeParser(v);
  p.SetWidth(47);  // one column short of the longest line
  std::string help = p.Help();
  EXPECT_NE(help.find("      --addr=     server addr (default:\n"
                      "                  0.0.0.0)\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  -p, --port=     server port (default: 9932)\n"), std::string::npos);
  p.SetWidth(0);  // no terminal width: 80 columns
  EXPECT_EQ(p.Help(), kHelp);
}

// The long word is cut into pieces of nine letters plus a hyphen, ten columns each, and each cut
// piece is followed by an empty line. The built-in help description wraps one word per line at
// this width as well.
TEST(Help, CutsWordsThatDoNotFitWithHyphenAndBlankLine) {
  std::string s;
  // Column 4 + 10 = 14; a width of 20 leaves less than the minimum of 10.
  flags::Parser p("x", {{"name", 0, "abcdefghijklmnopqrstuvwxyz end", "", &s}});
  p.SetWidth(20);
  EXPECT_EQ(p.Help(),
            "Usage:\n  x [OPTIONS]\n\nApplication Options:\n"
            "      --name= abcdefghi-\n\n"
            "              jklmnopqr-\n\n"
            "              stuvwxyz\n"
            "              end\n"
            "\nHelp Options:\n"
            "  -h, --help  Show this\n"
            "              help\n"
            "              message\n");
}

// Each pair is an input and its expected name; "./bin/agent//" combines a relative path with
// repeated trailing slashes.
TEST(ProgramName, IsTheLastPathComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"agent", "agent"}, {"/usr/bin/agent", "agent"}, {"./bin/agent//", "agent"},
      {"", "."},          {"///", "/"},                {"a/", "a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(flags::ProgramName(in), out) << in;
}

}  // namespace
