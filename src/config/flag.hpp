// The option record of the agent and the start-up steps around it: parsing
// the command line, completing the administrator credentials and the
// --outenv switch.
//
// After DefaultUser, Username is the administrator's name and Password the
// stored hash the login endpoint verifies against (a bcrypt text made here or
// the shadow file's field as it stands); a clear-text password is not kept.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "pkg/errors/errors.hpp"
#include "pkg/flags/flags.hpp"

namespace config {

inline constexpr std::string_view kShadowPath = "/etc/shadow";

struct Flag {
  bool Debug = false;   // --debug
  std::string Addr;     // --addr, default 0.0.0.0
  std::int64_t Port = 0;  // -p, --port, default 9932
  std::string Username;   // --username
  std::string Password;   // --password
  bool OutEnv = false;    // --outenv

  // "host:port" to listen on; an empty Addr reads as 0.0.0.0 and a zero Port
  // as 9932. Nothing else is checked: the listener rejects what it cannot use.
  std::string ServerAddr() const;

  // Settles the administrator account: the --username/--password pair, else
  // the first account of the shadow file, else admin with --password or with a
  // generated password printed once on standard output. The password ends up
  // as its bcrypt hash unless it came from the shadow file.
  errors::Result<void> DefaultUser(std::string_view shadow_path = kShadowPath);
};

// The parsing step alone: args follow the program name, width is the number
// of columns for the help text.
std::expected<Flag, flags::Stop> ParseFlag(std::string_view argv0,
                                           std::span<const std::string> args, int width);

// Parses argv (program name first), printing the parser's message or the help
// text; completes the credentials; with --outenv prints the account and ends
// the process with status 0. The parser's message or the help text is also
// the returned error.
errors::Result<Flag> getFlag(std::span<const std::string> argv);

}  // namespace config
