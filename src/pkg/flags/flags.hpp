// A general command-line option parser: long options (--name, --name=value,
// --name value), short letters (-p80, -p=80, -p 80, groups such as -vq),
// "--" ending the options, positional arguments collected and otherwise
// ignored, defaults for options not given, and a generated help text for the
// built-in -h/--help. It knows nothing of any program's options: a table of
// Option rows says where each value goes.
//
//   bool verbose = false;
//   std::int64_t port = 0;
//   flags::Parser parser(argv[0], {
//       {"verbose", 'v', "say more", "", &verbose},
//       {"port", 'p', "server port", "9932", &port},
//   });
//   parser.SetWidth(flags::TerminalWidth(STDIN_FILENO));
//   auto parsed = parser.Parse(args);
//   if (!parsed) flags::Report(parsed.error());  // help on stdout, else stderr
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flags {

struct Option {
  std::string_view long_name;  // matched exactly, letter case included
  char short_name = 0;         // 0: no short form
  std::string_view description;
  // Shown as "(default: ...)" in the help and stored when the option is not
  // given; empty: none, the target keeps what it held.
  std::string_view default_text;
  // bool: takes no value; int64: decimal with optional sign; string.
  std::variant<bool*, std::int64_t*, std::string*> target;
};

// Why parsing stopped early: a help request (text is the help text, ending in
// a line break) or a mistake on the command line (text is the message).
struct Stop {
  bool help = false;
  std::string text;
};

class Parser {
 public:
  // argv0 names the program in the help text (its last path component).
  Parser(std::string_view argv0, std::vector<Option> options);

  // Columns available to the help text; 0 or less means 80.
  void SetWidth(int columns);

  // Parses the arguments after the program name into the targets. Returns the
  // positional arguments, or why it stopped (at the first error or -h).
  std::expected<std::vector<std::string>, Stop> Parse(
      std::span<const std::string> args) const;

  std::string Help() const;

 private:
  std::string program_;
  std::vector<Option> options_;
  int width_ = 80;
};

// The last path component of a command name: trailing slashes dropped first,
// "." for an empty name, "/" for slashes only.
std::string ProgramName(std::string_view argv0);

// Columns of the terminal on fd, 80 when it is no terminal or reports 0.
int TerminalWidth(int fd);

// Prints a Stop the way users expect: the help text and an empty line on
// standard output, a message and a line break on standard error.
void Report(const Stop& stop);

}  // namespace flags
