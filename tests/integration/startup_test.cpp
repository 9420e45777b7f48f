/*
 * Runs the agent binary with various command lines and checks its exit status, both output streams
 * and whether it listens. Parser failures exit with 2 after printing the message plain and then
 * again behind a log timestamp, which AfterStamp strips. Help behaves the same way but also prints
 * to stdout first. The other tests cover the credential check, the --outenv dump, listen failures,
 * the root route, bracketed IPv6, cookies after a restart and the wiping of the password from the
 * process's command line.
 */
#include "tests/integration/agent_process.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "pkg/engine/testing/http_client.hpp"

namespace {

using integration::AgentProcess;
using namespace std::chrono_literals;

// The help text at 80 columns wide, which the agent uses because AgentProcess gives it /dev/null
// as stdin.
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
    "      --outenv    outenv\n"
    "\n"
    "Help Options:\n"
    "  -h, --help      Show this help message\n";

// Splits "YYYY/MM/DD HH:MM:SS text" into its text, or fails the test.
std::string AfterStamp(const std::string& line) {
  // The stamp takes 19 characters plus one space, so the text starts at offset 20.
  static const std::regex kStamp(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
  // Shorter lines are returned whole, so the comparison fails and shows the line instead of substr
  // throwing.
  return line.size() < 20 ? line : line.substr(20);
}

TEST(Startup, HelpGoesToStdoutThenFailsWithItOnStderr) {
  // --outenv is never reached: the help request stops parsing first.
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"--outenv", "--help"}}) {
    AgentProcess agent(args);
    EXPECT_EQ(agent.WaitExit(), 2);
    // Stdout holds the help plus one more newline, and stderr carries the same text again behind a
    // timestamp.
    EXPECT_EQ(agent.Stdout(), std::string(kHelp) + "\n");
    EXPECT_EQ(AfterStamp(agent.Stderr()), std::string(kHelp) + "\n");
  }
}

TEST(Startup, ParserMessageIsPrintedThenLogged) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--Port", "80"}, "unknown flag `Port'"},
      {{"--debug=true"}, "bool flag `--debug' cannot have an argument"},
      {{"--username", "-bob"}, "expected argument for flag `--username', but got option `-bob'"},
      {{"--port", "0x50"},
       "invalid argument for flag `-p, --port' (expected int): parsing \"0x50\": invalid syntax"},
  };
  for (const Case& c : cases) {
    AgentProcess agent(c.args);
    EXPECT_EQ(agent.WaitExit(), 2) << c.message;
    EXPECT_EQ(agent.Stdout(), "");
    const std::string err = agent.Stderr();
    const std::string first = c.message + "\n";
    ASSERT_TRUE(err.starts_with(first)) << err;
    // For --Port, stderr starts with "unknown flag `Port'" and a newline, then repeats that exact
    // line after a timestamp.
    EXPECT_EQ(AfterStamp(err.substr(first.size())), first);
  }
}

TEST(Startup, CredentialFailureIsOneLoggedLine) {
  // A blank password gets through the parser but fails the account check; that failure is logged
  // once, with no unstamped copy.
  AgentProcess agent({"--username", "admin", "--password", " "});
  EXPECT_EQ(agent.WaitExit(), 2);
  EXPECT_EQ(AfterStamp(agent.Stderr()), "not found user.password\n");
}

TEST(Startup, OutEnvPrintsTheAccountAndExitsWithoutListening) {
  const std::uint16_t port = integration::FreePort();
  // The spaces around " root " are trimmed in the output, and the password is printed as a bcrypt
  // hash with cost 10.
  AgentProcess agent({"--addr", "127.0.0.1", "--port", std::to_string(port), "--outenv",
                      "--username", " root ", "--password", "pw"});
  EXPECT_EQ(agent.WaitExit(), 0);
  EXPECT_EQ(agent.Stderr(), "");
  static const std::regex kLines(R"(username: root\npassword: \$2a\$10\$[./A-Za-z0-9]{53}\n)");
  const std::string out = agent.Stdout();
  EXPECT_TRUE(std::regex_match(out, kLines)) << out;
  // The agent exits before binding, so the port it was given still refuses connections.
  EXPECT_FALSE(integration::Accepts("127.0.0.1", port));
}

TEST(Startup, ListenFailuresAreOneLoggedLine) {
  // Holds a port so that the agent cannot have it.
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back.
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string taken = std::to_string(ntohs(addr.sin_port));

  struct Case {
    std::vector<std::string> args;
    std::string reason;  // the end of the logged line
  } cases[] = {
      {{"--addr", "127.0.0.1", "--port", taken}, "address already in use\n"},
      {{"--addr", "127.0.0.1", "--port", "-5"}, "invalid port\n"},
      {{"--addr", "127.0.0.1", "-p", "65536"}, "invalid port\n"},
      {{"--addr", "::1", "--port", taken}, "too many colons in address\n"},
  };
  for (Case& c : cases) {
    // Valid credentials are appended so that each case passes the account check and fails only
    // when it tries to listen; the holder socket stays open for all cases.
    c.args.insert(c.args.end(), {"--username", "admin", "--password", "pw"});
    AgentProcess agent(c.args);
    EXPECT_EQ(agent.WaitExit(), 2) << c.reason;
    EXPECT_EQ(agent.Stdout(), "");
    const std::string line = AfterStamp(agent.Stderr());
    EXPECT_TRUE(line.ends_with(c.reason)) << line;
    // The only newline is the last character, so each failure is exactly one log line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
  ::close(holder);
}

TEST(Startup, ServesTheRootRouteSilently) {
  auto agent = AgentProcess::Serve();
  ASSERT_TRUE(agent->listening()) << agent->Stderr();
  // GET and POST on / both get the same empty JSON object.
  for (auto r : {engine::testing::Get(agent->port(), "/"),
                 engine::testing::Post(agent->port(), "/", "x")}) {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.body, "{}");
  }
  // Release mode: nothing on either stream while serving.
  EXPECT_EQ(agent->Stdout(), "");
  EXPECT_EQ(agent->Stderr(), "");
}

TEST(Startup, RestartLogsEveryoneOut) {
  auto first = AgentProcess::Serve();
  ASSERT_TRUE(first->listening()) << first->Stderr();
  auto login = engine::testing::Post(
      first->port(), "/api/action/login",
      std::string(R"({"username":")") + AgentProcess::kUsername + R"(","password":")" +
          AgentProcess::kPassword + R"("})");
  const std::string set_cookie = login.Header("Set-Cookie");
  ASSERT_TRUE(set_cookie.starts_with("auth=")) << login.raw;
  // Keeps the Set-Cookie value only up to its first semicolon, which drops the attributes.
  const engine::testing::Headers cookie{{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}};

  // Past the gate an unknown path is a plain 404; a refused cookie gets the
  // gate's answer instead.
  EXPECT_EQ(engine::testing::Get(first->port(), "/no/such/path", cookie).status, 404);
  auto second = AgentProcess::Serve();
  ASSERT_TRUE(second->listening()) << second->Stderr();
  // The first agent is still running here, so the refusal comes from the second process alone,
  // which does not accept the earlier token.
  auto refused = engine::testing::Get(second->port(), "/no/such/path", cookie);
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body, "{\"error\":\"请先登录\",\"success\":-1001}");
}

TEST(Startup, ListensOnBracketedIPv6Loopback) {
  const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  // IPv6 counts as available only if binding ::1 on port 0 works; the port it got is reused for
  // the agent once the probe is closed.
  const bool have_ipv6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&addr),
                                              sizeof addr) == 0;
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);
  if (!have_ipv6) GTEST_SKIP() << "no IPv6 loopback here";
  const std::uint16_t port = ntohs(addr.sin6_port);

  AgentProcess agent({"--addr", "[::1]", "--port", std::to_string(port), "--username", "admin",
                      "--password", "pw"});
  // The agent is given the bracketed form, but readiness is probed at the bare ::1 address.
  EXPECT_TRUE(agent.WaitListening(port, 10s, "::1")) << agent.Stderr();
}



// Any local user can read a command line; the password must not stay in it.
TEST(Startup, PasswordIsWipedFromTheCommandLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--password", "s3cret-pw"},
        std::vector<std::string>{"--password=s3cret-pw"}}) {
    auto agent = AgentProcess::Serve(args);
    ASSERT_TRUE(agent->listening()) << agent->Stderr();
    // Reads the live argument vector, whose arguments are separated by NUL bytes. The option name
    // must still be there while its value is gone, in both the separate and the = form.
    std::ifstream in("/proc/" + std::to_string(agent->pid()) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(cmdline.find("--password"), std::string::npos);
    EXPECT_EQ(cmdline.find("s3cret-pw"), std::string::npos);
  }
}

}  // namespace
