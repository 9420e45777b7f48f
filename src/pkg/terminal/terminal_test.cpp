/*
 * Tests terminal::Run against throwaway shell scripts in a private temporary directory.
 * Table-driven cases check output, exit status and signal texts, and single tests check PATH
 * lookup, start failures and what the child inherits (descriptors, ignored signals). Tests change
 * PATH or the working directory, so the fixture saves both in SetUp and restores them in TearDown.
 */
#include "pkg/terminal/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace terminal {
namespace {

namespace fs = std::filesystem;

// A private temp directory, with PATH and the working directory restored after.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/terminal_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(old_cwd_);
    // The working directory is restored before the tree is removed, since a test may have moved
    // into dir_.
    fs::remove_all(dir_);
  }

  // Writes an executable shell script at dir_/rel.
  std::string Script(const std::string& rel, const std::string& body) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // owner_all replaces the whole mode with rwx for the owner alone, whatever the umask left.
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  void SetPath(const std::string& value) { setenv("PATH", value.c_str(), 1); }

  fs::path dir_;
  std::string old_path_;
  fs::path old_cwd_;
};

// One table row: name also becomes the generated test's name, script is the body after the shebang
// line, and want_error is compared with the error's message text.
struct Case {
  const char* name;
  const char* script;
  std::vector<std::string> args;
  std::string want_out;
  std::string want_error;  // empty: no error
};

class RunCaseTest : public RunTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RunCaseTest, OutputAndStatus) {
  const Case& c = GetParam();
  Script("bin/tool", c.script);
  // tool resolves through dir_/bin, the first entry; the system directories follow it.
  SetPath((dir_ / "bin").string() + ":/bin:/usr/bin");
  Output r = terminal::Run("tool", c.args);
  EXPECT_EQ(r.out, c.want_out);
  if (c.want_error.empty()) {
    // The streamed message is evaluated only when the expectation fails, that is only when error
    // holds a value.
    EXPECT_FALSE(r.error) << r.error->message;
  } else {
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message, c.want_error);
  }
}

// The last argument names each generated test after Case::name, so a failure reads as Killed or
// Args rather than an index.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RunCaseTest,
    ::testing::Values(
        // Arguments reach the program one by one, no shell splitting.
        Case{"Args", "printf '%s|' \"$@\"", {"-a", "b c"}, "-a|b c|", ""},
        // The output comes back together with a non-zero status.
        Case{"ExitOneWithOutput", "printf 'x\\ny\\n'; exit 1", {}, "x\ny\n", "exit status 1"},
        Case{"ExitStatus", "exit 42", {}, "", "exit status 42"},
        // Standard error is not captured.
        Case{"StderrOnly", "echo oops >&2", {}, "", ""},
        // Standard input is the null device: read sees end of file at once.
        Case{"StdinIsNull", "if read x; then echo got; else echo eof; fi", {}, "eof\n", ""},
        // Ended by signals.
        Case{"Killed", "echo before; kill -KILL $$", {}, "before\n", "signal: killed"},
        Case{"Terminated", "kill -TERM $$", {}, "", "signal: terminated"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(RunTest, MissingCommand) {
  // dir_/bin was never created, so the only PATH entry holds nothing.
  SetPath((dir_ / "bin").string());
  Output r = terminal::Run("nosuch", {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "exec: \"nosuch\": executable file not found in $PATH");
  EXPECT_EQ(r.out, "");

  // An empty PATH yields no candidates at all: even sh is reported not found.
  SetPath("");
  r = terminal::Run("sh", {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "exec: \"sh\": executable file not found in $PATH");
}

TEST_F(RunTest, SkipsDirectoriesAndNonExecutables) {
  fs::create_directories(dir_ / "a" / "tool");
  fs::create_directories(dir_ / "b");
  std::ofstream(dir_ / "b" / "tool") << "#!/bin/sh\necho wrong\n";
  fs::permissions(dir_ / "b" / "tool", fs::perms::owner_read | fs::perms::owner_write);
  Script("c/tool", "echo right");
  // Lookup goes entry by entry: a/tool is a directory and b/tool lacks execute permission, so both
  // are passed over and c/tool runs; the trailing slash on the last entry still finds it.
  SetPath((dir_ / "a").string() + ":" + (dir_ / "b").string() + ":" + (dir_ / "c").string() + "/");
  Output r = terminal::Run("tool", {});
  EXPECT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.out, "right\n");
}

TEST_F(RunTest, RefusesRelativePathEntries) {
  Script("tool", "echo ran");
  Script("sub/tool", "echo ran");
  fs::current_path(dir_);
  // With the working directory at dir_, each PATH finds tool relatively: "." directly, an empty
  // entry after or before a colon as the current directory, and sub as a relative directory; all
  // four must be refused rather than run.
  for (const char* path : {".", "/nonexistent:", ":/bin", "sub:/bin"}) {
    SetPath(path);
    Output r = terminal::Run("tool", {});
    ASSERT_TRUE(r.error) << "PATH=" << path;
    EXPECT_EQ(r.error->message,
              "exec: \"tool\": cannot run executable found relative to current directory");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(RunTest, StartFailures) {
  // An absolute name is started as given, with no PATH lookup; the error carries that path and the
  // lower-case system text.
  Output r = terminal::Run((dir_ / "none").string(), {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message,
            "fork/exec " + (dir_ / "none").string() + ": no such file or directory");

  std::ofstream(dir_ / "plain") << "data\n";
  // The plain file is created without any execute bit, so starting it fails with permission
  // denied.
  r = terminal::Run((dir_ / "plain").string(), {});
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "fork/exec " + (dir_ / "plain").string() + ": permission denied");
}

// A descriptor of ours without close-on-exec, such as an accepted socket,
// must not reach the child.
TEST_F(RunTest, ChildInheritsOnlyStandardDescriptors) {
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // dup2 never sets close-on-exec on the new descriptor, so 57 stays open across exec unless Run
  // keeps it from the child.
  ASSERT_EQ(dup2(fd, 57), 57);
  std::string tool =
      Script("tool", "if [ -e /proc/$$/fd/57 ]; then echo leaked; else echo clean; fi");
  Output r = terminal::Run(tool, {});
  close(57);
  close(fd);
  EXPECT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.out, "clean\n");
}

// Far more than a pipe holds: the output is drained while the child runs.
TEST_F(RunTest, LargeOutput) {
  std::string tool = Script("tool", "head -c 3000000 /dev/zero");
  SetPath("/bin:/usr/bin");
  Output r = terminal::Run(tool, {});
  EXPECT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.out.size(), 3000000u);
}

// Ignored signals are inherited across exec; the child must see SIGPIPE at
// its default again.
TEST_F(RunTest, ChildGetsDefaultSignals) {
  struct sigaction old_action {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // old_action keeps the previous disposition, restored right after Run so other tests see SIGPIPE
  // unchanged.
  sigaction(SIGPIPE, &ignore, &old_action);
  std::string tool = Script("tool", "grep '^SigIgn' /proc/self/status");
  SetPath("/bin:/usr/bin");
  Output r = terminal::Run(tool, {});
  sigaction(SIGPIPE, &old_action, nullptr);
  EXPECT_FALSE(r.error) << r.error->message;
  // The line starts with SigIgn, a colon and a tab, then a hexadecimal mask; substr(8) skips those
  // eight characters, and signal n is bit n-1 of the mask.
  ASSERT_EQ(r.out.rfind("SigIgn:\t", 0), 0u) << r.out;
  unsigned long long ignored = std::stoull(r.out.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r.out;
}

TEST(SignalTextTest, LowerCase) {
  EXPECT_EQ(SignalText(SIGKILL), "killed");
  EXPECT_EQ(SignalText(SIGSEGV), "segmentation fault");
  EXPECT_EQ(SignalText(SIGXCPU), "CPU time limit exceeded");
}

}  // namespace
}  // namespace terminal
