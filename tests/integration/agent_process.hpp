// Runs the built agent as a child process for integration tests: given
// arguments and environment, standard output and error captured in temporary
// files, standard input from /dev/null (so the help text has 80 columns).
// The destructor kills the child by its PID and reaps it.
//
//   auto agent = integration::AgentProcess::Serve({"--debug"});
//   ASSERT_TRUE(agent->listening()) << agent->Stderr();
//   auto r = engine::testing::Get(agent->port(), "/");
//
//   integration::AgentProcess p({"--Port", "80"});
//   EXPECT_EQ(p.WaitExit(), 2);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace integration {

using namespace std::chrono_literals;

// A loopback TCP port that was free a moment ago (bound to port 0, read,
// closed).
std::uint16_t FreePort();

// Whether a TCP connection to host:port succeeds right now.
bool Accepts(const std::string& host, std::uint16_t port);

class AgentProcess {
 public:
  // The account Serve passes on the command line.
  static constexpr const char* kUsername = "admin";
  static constexpr const char* kPassword = "integration-pw";

  // Starts AGENT_BINARY_PATH with args after the program name. env entries
  // "NAME=value" are added to the current environment, replacing a variable
  // of the same name.
  explicit AgentProcess(std::vector<std::string> args, std::vector<std::string> env = {});
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  // Starts the agent on 127.0.0.1 and a free port with the account
  // kUsername / kPassword, then extra_args, and waits until it accepts
  // connections. Check listening() before use; the process is returned either
  // way so that a test can show its output.
  static std::unique_ptr<AgentProcess> Serve(std::vector<std::string> extra_args = {},
                                             std::vector<std::string> env = {});

  // Logs in with kUsername / kPassword and gives the Cookie header value
  // "auth=TOKEN", or an empty text when the login failed.
  std::string LoginCookie() const;

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  bool listening() const { return listening_; }

  // Polls until host:port accepts a connection. False when the agent ended
  // first or the limit passed.
  bool WaitListening(std::uint16_t port, std::chrono::milliseconds limit = 10s,
                     const std::string& host = "127.0.0.1");

  // The exit status once the agent has ended: the exit code, or 128 plus the
  // signal number. nullopt when it still runs at the limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit = 10s);

  // Everything written so far.
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stdout_path_, stderr_path_;
  std::uint16_t port_ = 0;
  bool listening_ = false;
};

}  // namespace integration
