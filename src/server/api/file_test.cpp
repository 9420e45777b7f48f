/*
 * Tests the file API two ways: IconOf and FileModeBits directly, and the list and download
 * handlers through a real server on a loopback port that every test of the suite shares, along
 * with one temporary directory. Helpers build files with fixed permissions and modification time,
 * so each expected JSON body can be spelled out whole, key by key. Failure texts are checked as
 * exact strings, the permission ones from a child process running as another user.
 */
#include "server/api/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pkg/engine/engine.hpp"
#include "pkg/engine/testing/http_client.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace api {
namespace {

namespace fs = std::filesystem;
using engine::testing::Get;
using engine::testing::Post;

// A fixed modification time for every made file, so modifiedTime in the expected entries is known
// in advance.
constexpr std::time_t kMtime = 1700000000;

TEST(IconOfTest, ExtensionTable) {
  // "backup.tar.gz" gives other because only ".gz" is looked up, and ".json" as a whole name still
  // counts as a doc extension.
  const std::pair<const char*, const char*> cases[] = {
      // Case-sensitive, last extension only, and the table's own spellings.
      {"report.PDF", "other"}, {"notes.txt", "other"}, {"config.yml", "other"},
      {"backup.tar.gz", "other"}, {"IMG.JPG", "other"}, {"README", "other"},
      {"notes.text", "doc"}, {"config.yam", "doc"}, {"x.gzip", "archive"},
      {".json", "doc"}, {"a.md", "doc"}, {"a.yaml", "doc"}, {"a.xml", "doc"},
      {"clip.m3u8", "video"}, {"clip.avchd", "video"}, {"clip.ts", "video"},
      {"song.aif", "music"}, {"song.mp3", "music"}, {"pic.jpeg", "image"},
      {"pic.webp", "image"}, {"a.rar", "archive"}, {"a.zip", "archive"}, {"trailing.", "other"},
  };
  for (const auto& [name, icon] : cases) EXPECT_EQ(IconOf(name), icon) << name;
}

TEST(FileModeBitsTest, TypeAndSpecialBits) {
  // Worked values: a directory sets bit 31, so S_IFDIR|0755 is 2147483648 + 493 = 2147484141; a
  // symbolic link sets bit 27, 134217728 + 511 = 134218239; a regular file adds no type bit.
  EXPECT_EQ(FileModeBits(S_IFDIR | 0755), 2147484141);
  EXPECT_EQ(FileModeBits(S_IFREG | 0644), 420);
  EXPECT_EQ(FileModeBits(S_IFLNK | 0777), 134218239);
  EXPECT_EQ(FileModeBits(S_IFREG), 0);
  EXPECT_EQ(FileModeBits(S_IFCHR | 0620), (1 << 26 | 1 << 21) + 0620);
  EXPECT_EQ(FileModeBits(S_IFBLK | 0660), (1 << 26) + 0660);
  EXPECT_EQ(FileModeBits(S_IFIFO | 0600), (1 << 25) + 0600);
  EXPECT_EQ(FileModeBits(S_IFSOCK | 0777), (1 << 24) + 0777);
  EXPECT_EQ(FileModeBits(S_IFREG | S_ISUID | S_ISGID | 0755), (1 << 23 | 1 << 22) + 0755);
  EXPECT_EQ(FileModeBits(S_IFDIR | S_ISVTX | 0777), 2147483648LL + (1 << 20) + 0777);
}

class FileApiTest : public ::testing::Test {
 protected:
  // mkdtemp creates the directory with mode 0700; widening it to 0755 lets the unprivileged child
  // of PermissionFailuresAsNobody reach the files inside.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/file_api_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = new std::string(tmpl);
    ASSERT_EQ(chmod(tmpl, 0755), 0);

    engine_ = new engine::Engine(engine::Mode::kRelease);
    engine_->Handle("POST", "/api/file/basic/list/", "api::FileBasicListPOST", FileBasicListPOST);
    engine_->Handle("GET", "/fileserve/*filepath", "api::FileBasicDownload", FileBasicDownload);
    // Port 0 lets the system choose a free port; Start returns the one it got.
    auto port = engine_->Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }

  static void TearDownTestSuite() {
    // The server is stopped before the tree it serves is removed.
    delete engine_;
    fs::remove_all(*dir_);
    delete dir_;
  }

  // A file (or directory, when content is null) with fixed permissions and time.
  static std::string Make(const std::string& rel, const char* content, mode_t mode) {
    const std::string path = *dir_ + "/" + rel;
    if (content) {
      std::ofstream(path, std::ios::binary) << content;
    } else {
      fs::create_directories(path);
    }
    // chmod after creating makes the mode exact, independent of the umask, and Touch then pins the
    // time.
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    Touch(path);
    return path;
  }

  static void BindSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied, so the zeroed addr keeps a terminating NUL.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    // Binding leaves a socket file at path after the descriptor is closed; only that file is
    // needed.
    close(fd);
  }

  static void Touch(const std::string& path) {
    const timespec times[2] = {{kMtime, 0}, {kMtime, 0}};
    // AT_SYMLINK_NOFOLLOW sets the link's own times, which also lets a dangling link be touched.
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  static std::string List(const std::string& body) {
    return Post(port_, "/api/file/basic/list/", body).body;
  }

  // Builds one expected entry in the serializer's key order; iconType is left out when empty and
  // mode when 0, as the handler's output does.
  static std::string Entry(const std::string& type, const std::string& icon, std::int64_t mode,
                           const std::string& name, const std::string& root_path,
                           const std::string& size) {
    std::string e = "{\"fileType\":\"" + type + "\"";
    if (!icon.empty()) e += ",\"iconType\":\"" + icon + "\"";
    if (mode != 0) e += ",\"mode\":" + std::to_string(mode);
    e += ",\"modifiedTime\":\"" + timefmt::TimeText(kMtime) + "\",\"name\":\"" + name +
         "\",\"rootPath\":\"" + root_path + "\",\"size\":\"" + size + "\"}";
    return e;
  }

  static inline std::string* dir_ = nullptr;
  static inline engine::Engine* engine_ = nullptr;
  static inline std::uint16_t port_ = 0;
};

TEST_F(FileApiTest, ListsEveryFieldInKeyOrder) {
  const std::string srv = Make("srv", nullptr, 0755);
  Make("srv/a.JPG", std::string(1234, 'x').c_str(), 0644);
  const std::string data = Make("srv/data", nullptr, 0755);
  Touch(srv);
  struct stat st;
  // A directory's size depends on the filesystem, so it is read with stat rather than written in.
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  const std::string want =
      "{\"result\":{\"entries\":[" +
      Entry("file", "other", 420, "a.JPG", srv + "/a.JPG", "1234") + "," +
      Entry("dir", "", 2147484141, "data", srv + "/data", std::to_string(st.st_size)) + "]}}";
  EXPECT_EQ(List("{\"path\":\"" + srv + "\"}"), want);
  // The other request fields are read and have no effect; the path is
  // cleaned only in rootPath.
  EXPECT_EQ(List("{\"path\":\"" + srv + "\",\"order\":\"size\",\"orderBy\":\"name\","
                 "\"filter\":\"x\",\"search\":\"zzz\",\"showHidden\":false}"),
            want);
  // The key matches even as "PATH", and the dotted path lists the same directory, giving the same
  // cleaned rootPath values.
  EXPECT_EQ(List("{\"PATH\":\"" + *dir_ + "/./srv/data/../\"}"), want);
}

TEST_F(FileApiTest, SpecialEntriesOrderAndNames) {
  const std::string d = Make("special", nullptr, 0755);
  Make("special/Zeta", "", 0644);
  Make("special/alpha", "", 0644);
  Make("special/.hidden", "", 0644);
  Make("special/locked", "abc", 0);
  Make("special/a&b <c>.md", "", 0644);
  Make("special/\xff.json", "", 0644);
  fs::create_symlink("alpha", d + "/link");
  fs::create_symlink("nowhere", d + "/dangling");
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  // mkfifo is subject to the umask, so chmod sets the 0640 expected below.
  ASSERT_EQ(chmod((d + "/fifo").c_str(), 0640), 0);
  Touch(d + "/fifo");
  Touch(d + "/link");
  Touch(d + "/dangling");

  const std::string body = List("{\"path\":\"" + d + "\"}");
  // Byte order: '.' 0x2E before 'Z' 0x5A before 'a', "a&b" before "alpha" because '&' is below
  // 'l', and 0xFF last. A link's size is its target's length, 7 for nowhere and 5 for alpha; the
  // fifo's mode is bit 25, 33554432, plus 0640; lstat of locked needs no read permission.
  const std::string entries[] = {
      Entry("file", "other", 420, ".hidden", d + "/.hidden", "0"),
      Entry("file", "other", 420, "Zeta", d + "/Zeta", "0"),
      Entry("file", "doc", 420, "a\\u0026b \\u003cc\\u003e.md", d + "/a\\u0026b \\u003cc\\u003e.md", "0"),
      Entry("file", "other", 420, "alpha", d + "/alpha", "0"),
      // Links are folders to the panel, whatever they point at.
      Entry("dir", "", 134218239, "dangling", d + "/dangling", "7"),
      Entry("file", "other", 33554432 + 0640, "fifo", d + "/fifo", "0"),
      Entry("dir", "", 134218239, "link", d + "/link", "5"),
      // Permission bits 000: no "mode" key at all.
      Entry("file", "other", 0, "locked", d + "/locked", "3"),
      Entry("file", "doc", 420, "\\ufffd.json", d + "/\\ufffd.json", "0"),
  };
  std::string want = "{\"result\":{\"entries\":[";
  for (const std::string& e : entries) want += (&e == entries ? "" : ",") + e;
  want += "]}}";
  EXPECT_EQ(body, want);
}

TEST_F(FileApiTest, SocketIsAFileWithItsTypeBit) {
  const std::string d = Make("sockdir", nullptr, 0755);
  BindSocket(d + "/s");
  // ListDirectory is called directly so the typed fields can be checked without JSON.
  auto entries = ListDirectory(d);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].FileType.value, "file");
  EXPECT_EQ((*entries)[0].IconType.value, "other");
  EXPECT_EQ((*entries)[0].Mode.value & ~0777, 1 << 24);
}

TEST_F(FileApiTest, EmptyAndRelativeDirectories) {
  const std::string empty = Make("empty", nullptr, 0755);
  // An empty directory still gives an entries array, not a missing key.
  EXPECT_EQ(List("{\"path\":\"" + empty + "\"}"), "{\"result\":{\"entries\":[]}}");

  const std::string d = Make("rel", nullptr, 0755);
  Make("rel/f", "", 0644);
  const std::string old = fs::current_path();
  ASSERT_EQ(chdir(d.c_str()), 0);
  // Relative to the working directory: rootPath cleans "./f" to "f".
  const std::string body = List("{\"path\":\".\"}");
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_EQ(body, "{\"result\":{\"entries\":[" + Entry("file", "other", 420, "f", "f", "0") + "]}}");
}

TEST_F(FileApiTest, FailureTexts) {
  const std::string file = Make("plain.txt", "x", 0644);
  const std::string fifo = *dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string sock = *dir_ + "/sock";
  BindSocket(sock);
  // An empty body fails the read with EOF; an absent path or a null body leaves the path empty,
  // which stat rejects.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF"},
      {"{}", "open : no such file or directory"},
      {"null", "open : no such file or directory"},
      {"{\"path\":\"/nope/at/all\"}", "open /nope/at/all: no such file or directory"},
      {"{\"path\":\"" + file + "\"}", "readdirent " + file + ": not a directory"},
      // A named pipe is not waited on.
      {"{\"path\":\"" + fifo + "\"}", "readdirent " + fifo + ": not a directory"},
      {"{\"path\":\"a\\u0000b\"}", "open a\\u0000b: invalid argument"},
      // Devices and sockets are judged without being opened.
      {"{\"path\":\"/dev/null\"}", "readdirent /dev/null: not a directory"},
      {"{\"path\":\"" + sock + "\"}", "open " + sock + ": no such device or address"},
  };
  for (const auto& [request, error] : cases) {
    EXPECT_EQ(List(request), "{\"error\":\"" + error + "\",\"success\":-1}") << request;
  }
  // A value of the wrong type fails the read, whatever its field.
  const std::string typed = List("{\"path\":\"/\",\"showHidden\":\"yes\"}");
  EXPECT_TRUE(typed.starts_with("{\"error\":\"")) << typed;
  EXPECT_TRUE(typed.ends_with("\",\"success\":-1}")) << typed;
}

// Permission failures need a process that is not root: a child drops to
// nobody, lists, and reports the error text through a pipe.
TEST_F(FileApiTest, PermissionFailuresAsNobody) {
  const std::string noexec = Make("noexec", nullptr, 0755);
  Make("noexec/f", "", 0644);
  ASSERT_EQ(chmod(noexec.c_str(), 0744), 0);  // others may read, not search
  const std::string closed = Make("closed", nullptr, 0700);
  const std::string secret = Make("secret", "x", 0600);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    // setgid comes first because after setuid the process could no longer change its group; exit
    // status 3 tells the parent the switch failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string texts;
    // Expected: noexec can be read but not searched, so its listing fails at lstat of f; closed
    // cannot be opened; secret is a file the child cannot read, reported as open.
    for (const std::string& path : {noexec, closed, secret}) {
      auto r = ListDirectory(path);
      texts += (r ? std::string("ok") : r.error().message) + "\n";
    }
    _exit(write(out[1], texts.data(), texts.size()) == static_cast<ssize_t>(texts.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string texts;
  char buf[512];
  // The parent closed its write end, so read returns 0 once the child exits and its end is closed.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) texts.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(texts, "lstat " + noexec + "/f: permission denied\nopen " + closed +
                       ": permission denied\nopen " + secret + ": permission denied\n");
}

TEST_F(FileApiTest, HundredThousandEntries) {
  const std::string d = Make("many", nullptr, 0755);
  constexpr int kCount = 100000;
  for (int i = 0; i < kCount; ++i) {
    char name[32];
    // Six-digit zero-padded names make byte order equal numeric order, so f000000 must come before
    // f099999.
    std::snprintf(name, sizeof name, "/f%06d.zip", i);
    const int fd = open((d + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const std::string body = List("{\"path\":\"" + d + "\"}");
  std::size_t count = 0;
  // Counts occurrences of the name key, one per entry.
  for (std::size_t p = body.find("\"name\":"); p != std::string::npos; p = body.find("\"name\":", p + 1))
    ++count;
  EXPECT_EQ(count, static_cast<std::size_t>(kCount));
  EXPECT_LT(body.find("\"name\":\"f000000.zip\""), body.find("\"name\":\"f099999.zip\""));
  fs::remove_all(d);
}

TEST_F(FileApiTest, DownloadServesTheRouteParameter) {
  Make("dl", nullptr, 0755);
  const std::string file = Make("dl/hello.txt", "hello", 0644);
  const auto r = Get(port_, "/fileserve" + file);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello");
  // A directory without a trailing slash is redirected to the same name with one, given
  // relatively; with the slash it is shown as an HTML listing.
  EXPECT_EQ(Get(port_, "/fileserve" + *dir_ + "/dl").Header("Location"), "dl/");
  const auto page = Get(port_, "/fileserve" + *dir_ + "/dl/");
  EXPECT_EQ(page.body, "<pre>\n<a href=\"hello.txt\">hello.txt</a>\n</pre>\n");
}

}  // namespace
}  // namespace api
