/*
 * Tests the static-file responder in two layers. First OpenName and HasDotDotElement are called
 * directly. Then a fixture builds a temporary tree of files, directories, symlinks, a FIFO and a
 * bound Unix socket, and starts one engine on a loopback port whose route hands the captured URL
 * rest to ServeFile. Each TEST_F then sends real HTTP requests through the testing client and
 * compares status, headers and body from tables of cases. The suite setup must finish before any
 * fixture test, since every URL embeds the temporary directory and every request goes to the
 * stored port. The last test forks a child that drops privileges to reach the 403 for an
 * unreadable file.
 */
#include "pkg/fileserver/fileserver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

namespace fileserver {
namespace {

namespace fs = std::filesystem;
using engine::testing::Exchange;
using engine::testing::Get;
using engine::testing::Headers;
using engine::testing::Response;

// ---- the pure path helpers ---------------------------------------------------

TEST(OpenNameTest, CleansTheFinalElementOnly) {
  // Each row is an input path and the name OpenName must give. Repeated slashes collapse
  // ("//etc//hosts" gives "/etc/hosts"), and the empty path gives ".".
  const std::pair<const char*, const char*> cases[] = {
      {"/etc/passwd", "/etc/passwd"},
      {"/etc/passwd/", "/etc/passwd"},  // a file followed by '/' still opens
      {"/", "/"},
      {"//etc//hosts", "/etc/hosts"},
      {"/a/./b", "/a/b"},
      {"", "."},
      {"name", "name"},
  };
  // The input is streamed after the check, so a failing row names itself in the output.
  for (const auto& [in, want] : cases) EXPECT_EQ(OpenName(in), want) << in;
}

// Only a whole element equal to ".." counts, so "a..b", "..." and "..x" pass. A backslash
// separates elements just as '/' does.
TEST(HasDotDotElementTest, OnlyWholeElements) {
  EXPECT_TRUE(HasDotDotElement("/fileserve/etc/../etc/passwd"));
  EXPECT_TRUE(HasDotDotElement("/fileserve/etc\\..\\passwd"));
  EXPECT_TRUE(HasDotDotElement(".."));
  EXPECT_TRUE(HasDotDotElement("/fileserve/x/.."));
  EXPECT_FALSE(HasDotDotElement("/fileserve/tmp/a..b"));
  EXPECT_FALSE(HasDotDotElement("/fileserve/.../x"));
  EXPECT_FALSE(HasDotDotElement("/fileserve/..x/x.."));
}

// ---- the responder behind the engine on loopback ------------------------------

constexpr std::time_t kMtime = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
// Holds 100 bytes of "0123456789" repeated, so byte i is the digit i % 10. For example, the range
// tests expect bytes 95-99 to be "56789".
const std::string kDigits = [] {
  std::string s;
  for (int i = 0; i < 100; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}();

// Sets both access and modification time to t whole seconds. With AT_SYMLINK_NOFOLLOW a symlink
// gets its own times, not its target's.
void SetMtime(const std::string& path, std::time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void WriteFile(const std::string& path, std::string_view content) {
  // The temporary stream is destroyed, and so flushed, at the end of this statement. The write
  // therefore lands before SetMtime and cannot overwrite the fixed time.
  std::ofstream(path, std::ios::binary) << content;
  SetMtime(path, kMtime);
}

// The route passes the wildcard parameter straight to ServeFile as a file-system path, so URLs
// under /fileserve name paths of the whole machine.
engine::Handler Serve() {
  return [](engine::Context& ctx) -> boost::asio::awaitable<void> {
    co_await ServeFile(ctx, ctx.Param("filepath"));
  };
}

class FileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp rewrites the X's in place, so tmpl holds the created directory's name afterwards.
    char tmpl[] = "/tmp/fileserver_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = new std::string(tmpl);
    const std::string& d = *dir_;
    WriteFile(d + "/digits", kDigits);
    WriteFile(d + "/empty", "");
    WriteFile(d + "/notes", "plain words\n");
    WriteFile(d + "/blob", std::string("\0\1\2\3", 4));
    WriteFile(d + "/photo.JPG", "not really a jpeg");
    WriteFile(d + "/data.json", "{}");
    WriteFile(d + "/a..b", "dots");
    WriteFile(d + "/epoch", "old");
    // An mtime of 0 is what EpochTimeDisablesDates relies on.
    SetMtime(d + "/epoch", 0);
    fs::create_directory(d + "/www");
    WriteFile(d + "/www/index.html", "<h1>hi</h1>");
    // An index.html that is a directory is not the page of its parent.
    fs::create_directories(d + "/odd/index.html");
    // Symlink targets are relative to the link's own directory, so these point inside the
    // temporary tree; "nowhere" does not exist.
    fs::create_symlink("digits", d + "/link-to-file");
    fs::create_symlink("www", d + "/link-to-dir");
    fs::create_symlink("nowhere", d + "/dangling");
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    BindSocket(d + "/sock");

    // Entries whose names need percent-escaping in an href or HTML-escaping in the text, checked
    // byte for byte by DirectoryListingByteForByte.
    fs::create_directory(d + "/list");
    fs::create_directory(d + "/list/a b");
    WriteFile(d + "/list/x&y.txt", "");
    WriteFile(d + "/list/c:d", "");
    WriteFile(d + "/list/q?\"'<>.txt", "");
    WriteFile(d + "/list/Zeta", "");
    WriteFile(d + "/list/\xff.bin", "");
    fs::create_symlink("a b", d + "/list/dirlink");
    // Set last, because creating each entry above updates the directory's modification time.
    SetMtime(d + "/list", kMtime);

    // The same handler serves GET, HEAD and POST, so method-dependent precondition rules can be
    // exercised.
    engine_ = new engine::Engine(engine::Mode::kRelease);
    for (const char* method : {"GET", "HEAD", "POST"})
      engine_->Handle(method, "/fileserve/*filepath", "fileserver_test::Serve", Serve());
    // Port 0 lets the system choose a free port; the chosen one is kept in port_ for every
    // request.
    auto port = engine_->Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }

  static void TearDownTestSuite() {
    // The engine is deleted before the tree is removed, so no request can still be touching the
    // files.
    delete engine_;
    fs::remove_all(*dir_);
    delete dir_;
  }

  // bind leaves a socket file at path even after the descriptor is closed; that file is what the
  // "/sock" case fetches. The zeroed address keeps sun_path terminated, since at most sizeof - 1
  // bytes are copied.
  static void BindSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }

  // The temporary directory is absolute, so the URL reads "/fileserve/tmp/...", and the handler
  // receives that absolute path.
  static std::string Url(std::string_view rest) { return "/fileserve" + *dir_ + std::string(rest); }

  static Response Fetch(std::string_view rest, const Headers& headers = {}) {
    return Get(port_, Url(rest), headers);
  }

  static inline std::string* dir_ = nullptr;
  static inline engine::Engine* engine_ = nullptr;
  static inline std::uint16_t port_ = 0;
};

// Status, Location and body for the steps before any content is served.
TEST_F(FileServerTest, PathChecksRedirectsAndOpenErrors) {
  struct Case {
    const char* rest;
    int status;
    const char* location;  // nullptr: no Location header
    const char* body;      // nullptr: not checked
  };
  // "%5C" and "%2E" are a backslash and a dot, so a 400 for those rows shows the check runs on the
  // decoded path. The "/odd/" row shows a directory named index.html is listed with a slash, not
  // served as the page.
  const Case cases[] = {
      // ".." elements, with either separator; two dots inside a name pass.
      {"/list/../digits", 400, nullptr, "invalid URL path\n"},
      {"/list%5C..%5Cdigits", 400, nullptr, "invalid URL path\n"},
      {"/%2E%2E/digits", 400, nullptr, "invalid URL path\n"},
      {"/a..b", 200, nullptr, "dots"},
      // index.html is shown as its directory's page.
      {"/www/index.html", 301, "./", ""},
      {"/www/index.html?x=1&y", 301, "./?x=1&y", ""},
      {"/www", 301, "www/", ""},
      {"/www?q=2", 301, "www/?q=2", ""},
      {"/www/", 200, nullptr, "<h1>hi</h1>"},
      {"/link-to-dir/", 200, nullptr, "<h1>hi</h1>"},
      {"/odd/", 200, nullptr, "<pre>\n<a href=\"index.html/\">index.html/</a>\n</pre>\n"},
      // A file followed by '/' is the file; below it nothing exists.
      {"/digits/", 200, nullptr, kDigits.c_str()},
      {"/link-to-file", 200, nullptr, kDigits.c_str()},
      {"/digits/x", 404, nullptr, "404 page not found\n"},
      {"/missing", 404, nullptr, "404 page not found\n"},
      {"/dangling", 404, nullptr, "404 page not found\n"},
      // A pipe cannot be rewound after sniffing; a socket cannot be opened.
      {"/fifo", 500, nullptr, "seeker can't seek\n"},
      {"/sock", 500, nullptr, "500 Internal Server Error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    const Response r = Fetch(c.rest);
    EXPECT_EQ(r.status, c.status);
    // Presence must match exactly: a Location on a case expecting none fails too.
    EXPECT_EQ(r.HasHeader("Location"), c.location != nullptr);
    if (c.location) {
      EXPECT_EQ(r.Header("Location"), c.location);
    }
    if (c.body) {
      EXPECT_EQ(r.body, c.body);
    }
    // Every error answer must be plain UTF-8 text with sniffing turned off, whatever the cause.
    if (c.status >= 400) {
      EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    }
  }
}

// Opening a device can act on the hardware; there is nothing to serve.
TEST_F(FileServerTest, DevicesAreForbidden) {
  // An absolute path outside the temporary tree, reached through the same wildcard route.
  const Response r = Get(port_, "/fileserve/dev/null");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "403 Forbidden\n");
}

TEST_F(FileServerTest, RootListing) {
  const Response r = Get(port_, "/fileserve/");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.starts_with("<pre>\n")) << r.body;
  // Depends on the host having /etc. It shows directory entries get a trailing '/' in both href
  // and text.
  EXPECT_NE(r.body.find("<a href=\"etc/\">etc/</a>\n"), std::string::npos);
}

TEST_F(FileServerTest, DirectoryListingByteForByte) {
  const Response r = Fetch("/list/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r.Header("Last-Modified"), timefmt::HttpDate(kMtime));
  // Names are sorted by byte value, so "Zeta" precedes "a b". "c:d" gets a "./" prefix so the
  // colon cannot read as a URL scheme. Quotes and angle brackets are escaped as &#34; &#39; &lt;
  // &gt;. "dirlink" has no slash although it points to a directory. The byte \xff is
  // percent-escaped in the href but written raw in the text.
  EXPECT_EQ(r.body,
            "<pre>\n"
            "<a href=\"Zeta\">Zeta</a>\n"
            "<a href=\"a%20b/\">a b/</a>\n"
            "<a href=\"./c:d\">c:d</a>\n"
            "<a href=\"dirlink\">dirlink</a>\n"
            "<a href=\"q%3F%22%27%3C%3E.txt\">q?&#34;&#39;&lt;&gt;.txt</a>\n"
            "<a href=\"x&y.txt\">x&amp;y.txt</a>\n"
            "<a href=\"%FF.bin\">\xff.bin</a>\n"
            "</pre>\n");

  // The directory carries kMtime from SetUpTestSuite, so the same date yields 304 with an empty
  // body.
  const Response cached = Fetch("/list/", {{"If-Modified-Since", timefmt::HttpDate(kMtime)}});
  EXPECT_EQ(cached.status, 304);
  EXPECT_EQ(cached.body, "");
}

TEST_F(FileServerTest, ContentTypes) {
  // ".JPG" shows the extension lookup ignores case. Extensionless files are sniffed: text gives
  // text/plain, the bytes 0-3 give octet-stream, and an empty file counts as text.
  const std::pair<const char*, const char*> cases[] = {
      {"/photo.JPG", "image/jpeg"},
      {"/data.json", "application/json"},
      {"/notes", "text/plain; charset=utf-8"},
      {"/blob", "application/octet-stream"},
      {"/empty", "text/plain; charset=utf-8"},
      {"/www/", "text/html; charset=utf-8"},
  };
  for (const auto& [rest, type] : cases) {
    const Response r = Fetch(rest);
    EXPECT_EQ(r.status, 200) << rest;
    EXPECT_EQ(r.Header("Content-Type"), type) << rest;
  }
}

TEST_F(FileServerTest, WholeFileHeaders) {
  const Response r = Fetch("/digits");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Accept-Ranges"), "bytes");
  EXPECT_EQ(r.Header("Content-Length"), "100");
  EXPECT_EQ(r.Header("Last-Modified"), "Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_FALSE(r.HasHeader("ETag"));
  EXPECT_EQ(r.body, kDigits);

  // head_only tells the client not to wait for a body. Content-Length still reports the 100 bytes
  // a GET would send.
  const Response head =
      Exchange(port_, engine::testing::BuildRequest("HEAD", Url("/digits")), /*head_only=*/true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("Content-Length"), "100");
  EXPECT_EQ(head.body, "");
}

TEST_F(FileServerTest, Preconditions) {
  // Dates one second either side of the file's mtime, to probe each comparison's edges.
  const std::string same = timefmt::HttpDate(kMtime);
  const std::string before = timefmt::HttpDate(kMtime - 1);
  const std::string after = timefmt::HttpDate(kMtime + 1);
  struct Case {
    const char* name;
    Headers headers;
    int status;
    const char* method = "GET";
  };
  // No ETag is ever sent, so If-Match succeeds only through "*" and any tag fails. If-Match, when
  // present, decides instead of If-Unmodified-Since. If-None-Match "*" gives 304 for GET but 412
  // for POST. Any If-None-Match makes If-Modified-Since be ignored. If-Modified-Since accepts all
  // three date forms and is ignored for POST.
  const Case cases[] = {
      {"IfMatchStar", {{"If-Match", "*"}}, 200},
      {"IfMatchTag", {{"If-Match", "\"abc\""}}, 412},
      {"IfMatchTagListWithStar", {{"If-Match", "\"abc\", *"}}, 200},
      {"IfMatchWinsOverUnmodifiedSince", {{"If-Match", "*"}, {"If-Unmodified-Since", before}}, 200},
      {"UnmodifiedSinceBefore", {{"If-Unmodified-Since", before}}, 412},
      {"UnmodifiedSinceSame", {{"If-Unmodified-Since", same}}, 200},
      {"UnmodifiedSinceGarbage", {{"If-Unmodified-Since", "yesterday"}}, 200},
      {"NoneMatchStar", {{"If-None-Match", "*"}}, 304},
      {"NoneMatchStarPost", {{"If-None-Match", "*"}}, 412, "POST"},
      {"NoneMatchTagSkipsModifiedSince", {{"If-None-Match", "\"x\""}, {"If-Modified-Since", same}}, 200},
      {"ModifiedSinceSame", {{"If-Modified-Since", same}}, 304},
      {"ModifiedSinceAfter", {{"If-Modified-Since", after}}, 304},
      {"ModifiedSinceBefore", {{"If-Modified-Since", before}}, 200},
      {"ModifiedSinceRfc850", {{"If-Modified-Since", "Tuesday, 14-Nov-23 22:13:20 GMT"}}, 304},
      {"ModifiedSinceAsctime", {{"If-Modified-Since", "Tue Nov 14 22:13:20 2023"}}, 304},
      {"ModifiedSinceIgnoredForPost", {{"If-Modified-Since", same}}, 200, "POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r =
        Exchange(port_, engine::testing::BuildRequest(c.method, Url("/digits"), c.headers));
    EXPECT_EQ(r.status, c.status);
    // A 304 keeps Last-Modified but drops the content headers, since there is no content.
    if (c.status == 304) {
      EXPECT_FALSE(r.HasHeader("Content-Type"));
      EXPECT_FALSE(r.HasHeader("Content-Length"));
      EXPECT_EQ(r.Header("Last-Modified"), same);
    }
    if (c.status != 200) {
      EXPECT_EQ(r.body, "");
    }
  }
}

TEST_F(FileServerTest, EpochTimeDisablesDates) {
  // Without the epoch rule, If-Modified-Since of kMtime (later than 0) would give 304. Here both
  // date headers are ignored and no Last-Modified is sent.
  const Response r = Fetch("/epoch", {{"If-Modified-Since", timefmt::HttpDate(kMtime)},
                                      {"If-Unmodified-Since", timefmt::HttpDate(1)}});
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.HasHeader("Last-Modified"));
  EXPECT_EQ(r.body, "old");
}

TEST_F(FileServerTest, Ranges) {
  struct Case {
    const char* name;
    Headers headers;
    int status;
    const char* content_range;  // nullptr: no Content-Range header
    std::string body;
    const char* file = "/digits";
  };
  const std::string same = timefmt::HttpDate(kMtime);
  const Case cases[] = {
      {"FirstByte", {{"Range", "bytes=0-0"}}, 206, "bytes 0-0/100", "0"},
      {"Suffix", {{"Range", "bytes=-5"}}, 206, "bytes 95-99/100", "56789"},
      {"OpenEnded", {{"Range", "bytes=97-"}}, 206, "bytes 97-99/100", "789"},
      {"Clamped", {{"Range", "bytes=98-1000"}}, 206, "bytes 98-99/100", "89"},
      {"Middle", {{"Range", "bytes=10-14"}}, 206, "bytes 10-14/100", "01234"},
      {"SkipsPastEnd", {{"Range", "bytes=200-,3-4"}}, 206, "bytes 3-4/100", "34"},
      {"Backwards", {{"Range", "bytes=5-2"}}, 416, nullptr, "invalid range\n"},
      {"NotBytes", {{"Range", "lines=1-2"}}, 416, nullptr, "invalid range\n"},
      {"AtSize", {{"Range", "bytes=100-"}}, 416, "bytes */100", "invalid range: failed to overlap\n"},
      {"TooLongTogether", {{"Range", "bytes=0-,0-"}}, 200, nullptr, kDigits},
      {"NoItems", {{"Range", "bytes="}}, 200, nullptr, kDigits},
      {"EmptyFile", {{"Range", "bytes=0-"}}, 200, nullptr, "", "/empty"},
      // If-Range: only our exact modification time lets the range through.
      {"IfRangeSameDate", {{"Range", "bytes=0-0"}, {"If-Range", same}}, 206, "bytes 0-0/100", "0"},
      {"IfRangeOtherDate",
       {{"Range", "bytes=0-0"}, {"If-Range", timefmt::HttpDate(kMtime + 1)}}, 200, nullptr, kDigits},
      {"IfRangeTag", {{"Range", "bytes=0-0"}, {"If-Range", "\"tag\""}}, 200, nullptr, kDigits},
      {"IfRangeGarbage", {{"Range", "bytes=0-0"}, {"If-Range", "soon"}}, 200, nullptr, kDigits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r = Fetch(c.file, c.headers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.HasHeader("Content-Range"), c.content_range != nullptr);
    if (c.content_range) {
      EXPECT_EQ(r.Header("Content-Range"), c.content_range);
    }
    EXPECT_EQ(r.body, c.body);
    // Content-Length must match the body for every case, errors included.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.body.size()));
  }
}

TEST_F(FileServerTest, SeveralRangesAreMultipart) {
  // Spaces after commas are allowed. The suffix "-3" becomes 97-99, and parts keep the request's
  // order rather than being sorted.
  const Response r = Fetch("/digits", {{"Range", "bytes=90-92, 0-1,-3"}});
  ASSERT_EQ(r.status, 206);
  constexpr std::string_view kPrefix = "multipart/byteranges; boundary=";
  const std::string type = r.Header("Content-Type");
  ASSERT_TRUE(type.starts_with(kPrefix)) << type;
  const std::string boundary = type.substr(kPrefix.size());
  ASSERT_FALSE(boundary.empty());
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));

  // Parse the parts back: "--B" CRLF headers CRLF CRLF data, CRLF before
  // each next delimiter, and "--B--" at the end.
  struct Part {
    std::string range, type, data;
  };
  std::vector<Part> parts;
  const std::string delimiter = "--" + boundary;
  std::size_t pos = 0;
  ASSERT_TRUE(r.body.starts_with(delimiter + "\r\n"));
  // Each pass consumes "--B" CRLF, splits headers from data at the blank line, and takes data up
  // to the CRLF that precedes the next delimiter.
  while (r.body.compare(pos, delimiter.size() + 2, delimiter + "\r\n") == 0) {
    pos += delimiter.size() + 2;
    const std::size_t head_end = r.body.find("\r\n\r\n", pos);
    ASSERT_NE(head_end, std::string::npos);
    const std::string head = r.body.substr(pos, head_end - pos);
    const std::size_t next = r.body.find("\r\n" + delimiter, head_end + 4);
    ASSERT_NE(next, std::string::npos);
    parts.push_back({head.substr(0, head.find("\r\n")), head.substr(head.find("\r\n") + 2),
                     r.body.substr(head_end + 4, next - head_end - 4)});
    // Skips only that CRLF, so pos lands on the next "--B" and either the loop or the closing
    // check below sees it.
    pos = next + 2;
  }
  EXPECT_EQ(r.body.substr(pos), delimiter + "--\r\n");
  ASSERT_EQ(parts.size(), 3u);
  const char* want[][2] = {{"bytes 90-92/100", "012"}, {"bytes 0-1/100", "01"},
                           {"bytes 97-99/100", "789"}};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].range, std::string("Content-Range: ") + want[i][0]);
    EXPECT_EQ(parts[i].type, "Content-Type: text/plain; charset=utf-8");
    EXPECT_EQ(parts[i].data, want[i][1]);
  }
}

// Permission answers need a process that is not root: a child drops to
// nobody and serves on its own port.
TEST_F(FileServerTest, UnreadableFileIsForbidden) {
  const std::string locked = *dir_ + "/locked";
  WriteFile(locked, "secret");
  // 0600 leaves the owner as the only reader, while the 0755 directory still lets the child look
  // the file up.
  ASSERT_EQ(chmod(locked.c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir_->c_str(), 0755), 0);

  // The pipe carries the child's chosen port back; port 0 means the child could not serve.
  int ports[2];
  ASSERT_EQ(pipe(ports), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ports[0]);
    std::uint16_t port = 0;
    // The group is changed before the user, because after giving up the user id setgid would no
    // longer be permitted.
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      engine::Engine e(engine::Mode::kRelease);
      e.Handle("GET", "/fileserve/*filepath", "fileserver_test::Serve", Serve());
      if (auto p = e.Start("127.0.0.1:0")) port = *p;
      if (write(ports[1], &port, sizeof port) != sizeof port || port == 0) _exit(1);
      // The child keeps serving until the parent kills it.
      pause();
    }
    // Reports port 0 when dropping privileges failed, so the parent's read gets a definite answer.
    [[maybe_unused]] auto n = write(ports[1], &port, sizeof port);
    _exit(1);
  }
  close(ports[1]);
  std::uint16_t port = 0;
  const bool got = read(ports[0], &port, sizeof port) == sizeof port && port != 0;
  close(ports[0]);
  if (got) {
    const Response r = Get(port, Url("/locked"));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, "403 Forbidden\n");
    // Another file is served normally, so the 403 above comes from the file's permissions and not
    // from the child as a whole.
    EXPECT_EQ(Get(port, Url("/digits")).status, 200);
  }
  // The child is killed and reaped before any skip, so no server process outlives the test.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (!got) GTEST_SKIP() << "could not serve as the user nobody";
}

}  // namespace
}  // namespace fileserver
