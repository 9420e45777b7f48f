// Running the device's own tools (arp, reboot): a program looked up on PATH,
// started with argv and no shell, its standard output captured whole.
//
//   terminal::Output r = terminal::Run("arp", {"-a"});
//   if (r.error) return std::unexpected(*r.error);  // e.g. "exit status 1"
//
// The child gets /dev/null as standard input and error and inherits no other
// descriptor of ours (no listening or client socket leaks into it). Run blocks
// until the child has ended: on the server, call it through blocking::Run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace terminal {

// What the command wrote to its standard output, returned with every error
// (empty when it could not be started). error is absent after exit status 0.
struct Output {
  std::string out;
  std::optional<errors::Error> error;
};

// Runs name with args. The errors:
//   exec: "NAME": executable file not found in $PATH
//   exec: "NAME": cannot run executable found relative to current directory
//   fork/exec PATH: <system text>
//   exit status N
//   signal: killed            (plus " (core dumped)" when it dumped core)
Output Run(std::string_view name, const std::vector<std::string>& args);

// The lower-case description of a signal, e.g. "killed", "terminated".
std::string SignalText(int signo);

}  // namespace terminal
