#include "pkg/terminal/terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace terminal {
namespace {

// A regular (non-directory) file we may execute. access() follows the
// effective ids; where it is unavailable or refused outright, any execute bit.
bool IsExecutable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) return true;
  if (errno == ENOSYS || errno == EPERM) return (st.st_mode & 0111) != 0;
  return false;
}

errors::Result<std::string> LookPath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* env = std::getenv("PATH");
  std::string_view list = env ? env : "";
  // An unset or empty PATH names no directory; an empty entry names ".".
  for (std::size_t start = 0; !list.empty();) {
    std::size_t colon = list.find(':', start);
    std::string_view dir = list.substr(start, colon - start);
    std::string path(dir);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    if (IsExecutable(path)) {
      // A program found through "." or another relative entry would depend on
      // wherever the agent was started: refuse it rather than run it.
      if (dir.empty() || dir.front() != '/') {
        return errors::Fail("exec: \"" + std::string(name) +
                            "\": cannot run executable found relative to current directory");
      }
      return path;
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return errors::Fail("exec: \"" + std::string(name) + "\": executable file not found in $PATH");
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct Attributes {
  posix_spawnattr_t attr;
  Attributes() { posix_spawnattr_init(&attr); }
  ~Attributes() { posix_spawnattr_destroy(&attr); }
};

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  std::string text = "signal: " + SignalText(WTERMSIG(status));
  if (WCOREDUMP(status)) text += " (core dumped)";
  return text;
}

}  // namespace

std::string SignalText(int signo) {
  // sigdescr_np, unlike strsignal, never writes a shared buffer.
  const char* descr = sigdescr_np(signo);
  if (descr == nullptr) return "signal " + std::to_string(signo);
  std::string text = descr;
  // Same rule as errno texts: lower the first letter unless it opens an
  // acronym ("CPU time limit exceeded").
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

Output Run(std::string_view name, const std::vector<std::string>& args) {
  Output result;
  errors::Result<std::string> path = LookPath(name);
  if (!path) {
    result.error = std::move(path).error();
    return result;
  }
  auto start_error = [&](int err) {
    result.error = errors::Error{"fork/exec " + *path + ": " + errors::ErrnoText(err)};
    return result;
  };

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return start_error(errno);

  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&fa.actions, 2, "/dev/null", O_WRONLY, 0);
  // The server's listening and client sockets are not close-on-exec; the
  // child must inherit nothing but its three standard descriptors.
  posix_spawn_file_actions_addclosefrom_np(&fa.actions, 3);

  // Ignored signals (SIGPIPE on a server) survive exec: give the child the
  // defaults and an empty mask, as a shell would.
  Attributes at;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&at.attr, &all);
  posix_spawnattr_setsigmask(&at.attr, &none);
  posix_spawnattr_setflags(&at.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string arg0(name);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(arg0.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // posix_spawn reports a failed exec itself, so none of our code runs in
  // the child after the fork.
  pid_t pid;
  int err = posix_spawn(&pid, path->c_str(), &fa.actions, &at.attr, argv.data(), environ);
  close(pipe_fds[1]);
  if (err != 0) {
    close(pipe_fds[0]);
    return start_error(err);
  }

  // Drained while the child runs, so a large output never stalls it.
  char buf[4096];
  for (;;) {
    ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    if (n > 0) {
      result.out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errors::Error{"wait: " + errors::ErrnoText(errno)};
      return result;
    }
  }
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    result.error = errors::Error{StatusText(status)};
  return result;
}

}  // namespace terminal
