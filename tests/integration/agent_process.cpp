/*
 * Runs the built agent binary as a child process for integration tests. Serve picks a free
 * loopback port, spawns the agent with credentials and redirected output, and waits until it
 * accepts connections. Reap caches the exit status that WaitListening, WaitExit and the destructor
 * rely on. The destructor kills a child still running and removes both output files, and
 * LoginCookie logs in over HTTP to build a Cookie value.
 */
#include "tests/integration/agent_process.hpp"

#include "pkg/engine/testing/http_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace integration {
namespace {

constexpr auto kPollStep = 10ms;

std::string MakeTempFile(const char* tag) {
  std::string path = std::string("/tmp/agent-") + tag + "-XXXXXX";
  // mkstemp fills in the XXXXXX and creates the file, which has to exist because the spawn opens
  // it without O_CREAT.
  const int fd = ::mkstemp(path.data());
  if (fd >= 0) ::close(fd);
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  // Binding to port 0 makes the kernel pick a free port, read back with getsockname. The socket is
  // then closed so the agent can bind that port, and 0 is returned when either call fails.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(const std::string& host, std::uint16_t port) {
  sockaddr_storage storage{};
  socklen_t len = 0;
  int family = AF_INET;
  // A colon marks an IPv6 literal, and any host that inet_pton rejects counts as not accepting.
  if (host.find(':') != std::string::npos) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = family = AF_INET6;
    a->sin6_port = htons(port);
    if (::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) != 1) return false;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return false;
    len = sizeof *a;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), len) == 0;
  ::close(fd);
  return ok;
}

AgentProcess::AgentProcess(std::vector<std::string> args, std::vector<std::string> env)
    : stdout_path_(MakeTempFile("stdout")), stderr_path_(MakeTempFile("stderr")) {
  std::vector<std::string> argv_text{AGENT_BINARY_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argv_text, which stays alive until the spawn below has returned.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry is dropped when env names the same variable. For example, with HOME=/a
    // inherited and env {"HOME=/b"}, only HOME=/b reaches the child.
    for (const std::string& o : env) replaced |= o.substr(0, o.find('=')) == name;
    if (!replaced) env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path_.c_str(),
                                   O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(),
                                   O_WRONLY | O_TRUNC, 0);
  // On spawn failure status_ is set to 127, so Reap reports an exit at once and WaitExit returns
  // 127 without waiting.
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    status_ = 127;
  }
  posix_spawn_file_actions_destroy(&actions);
}

AgentProcess::~AgentProcess() {
  // Only a child not yet reaped is killed, and the blocking Reap then collects it.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  ::unlink(stdout_path_.c_str());
  ::unlink(stderr_path_.c_str());
}

std::unique_ptr<AgentProcess> AgentProcess::Serve(std::vector<std::string> extra_args,
                                                  std::vector<std::string> env) {
  const std::uint16_t port = FreePort();
  std::vector<std::string> args{"--addr",     "127.0.0.1", "--port",     std::to_string(port),
                                "--username", kUsername,   "--password", kPassword};
  // Extra arguments come after the fixed address, port and credential flags.
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  auto agent = std::make_unique<AgentProcess>(std::move(args), std::move(env));
  agent->port_ = port;
  agent->listening_ = agent->WaitListening(port);
  return agent;
}

bool AgentProcess::Reap(bool block) {
  if (status_) return true;
  if (pid_ <= 0) return false;
  int raw = 0;
  if (::waitpid(pid_, &raw, block ? 0 : WNOHANG) != pid_) return false;
  // A death by signal is stored as 128 plus the signal number, so the destructor's SIGKILL gives
  // 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return true;
}

bool AgentProcess::WaitListening(std::uint16_t port, std::chrono::milliseconds limit,
                                 const std::string& host) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Polling stops as soon as the child has exited, returning false rather than waiting out the
  // limit.
  while (!Reap(false)) {
    if (Accepts(host, port)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

std::optional<int> AgentProcess::WaitExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Reap(false)) {
    // nullopt means the deadline passed with the child still running, and status_ stays unset.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollStep);
  }
  return status_;
}

std::string AgentProcess::Stdout() const { return ReadAll(stdout_path_); }
std::string AgentProcess::Stderr() const { return ReadAll(stderr_path_); }

std::string AgentProcess::LoginCookie() const {
  const std::string login = std::string(R"({"username":")") + kUsername + R"(","password":")" +
                            kPassword + "\"}";
  const engine::testing::Response r =
      engine::testing::Post(port_, "/api/action/login", login);
  constexpr std::string_view kHead = R"({"result":{"token":")";
  constexpr std::string_view kTail = "\"}}";
  if (!r.body.starts_with(kHead) || !r.body.ends_with(kTail)) return {};
  // Any body other than exactly {"result":{"token":"..."}} yields an empty string. The token is
  // taken as it stands and prefixed with the auth cookie name the login gate reads.
  return "auth=" + r.body.substr(kHead.size(), r.body.size() - kHead.size() - kTail.size());
}

}  // namespace integration
