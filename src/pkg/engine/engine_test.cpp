/*
 * Drives a real Engine end to end over loopback TCP. Each test registers stages and routes, then
 * starts the engine on a free port. Raw HTTP text goes out through the test client helpers, and
 * the tests check the statuses, headers and bodies that come back, plus captured stdout and stderr
 * where the engine reports. Between them the tests cover path matching, trailing-slash redirects,
 * chain order, recovery, keep-alive and pipelining, Expect: 100-continue, malformed input, file
 * ranges, descriptor flags, accept retries, listen errors and debug notices.
 */
#include "pkg/engine/engine.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "pkg/engine/testing/http_client.hpp"

namespace {

using engine::Context;
using engine::Handler;
using engine::testing::BuildRequest;
using engine::testing::Exchange;
using engine::testing::ExchangeAll;
using engine::testing::Get;
namespace asio = boost::asio;

// The body is captured by value, so every request through this handler sends the same text.
Handler Text(std::string body) {
  return [body](Context& ctx) -> asio::awaitable<void> {
    co_await ctx.Send(200, "text/plain", body);
  };
}

class EngineTest : public ::testing::Test {
 protected:
  // Call only after all Use and Handle calls, since the not-found chain is the stage list as it
  // stands when serving starts.
  void Serve() {
    auto port = engine_.Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }
  // Release mode keeps route lines and redirect notices off standard output.
  engine::Engine engine_{engine::Mode::kRelease};
  std::uint16_t port_ = 0;
};

// ---- matching --------------------------------------------------------------

TEST_F(EngineTest, MatchesDecodedPathAndCatchAll) {
  engine_.Handle("GET", "/api/x", "x", Text("x"));
  engine_.Handle("GET", "/fileserve/*filepath", "files", [](Context& ctx) -> asio::awaitable<void> {
    std::string body = "[" + std::string(ctx.Param("filepath")) + "]";
    co_await ctx.Send(200, "text/plain", std::move(body));
  });
  Serve();
  // Each case sends one raw request. For example "/fileserve/a%20b" yields the catch-all value "/a
  // b": the value keeps its leading slash and is percent-decoded, and "/fileserve/" gives just
  // "/".
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/api/x", 200, "x"},
      {"GET", "/api/%78", 200, "x"},  // decoded before matching
      {"GET", "/api/x?q=1", 200, "x"},
      {"GET", "/fileserve/a%20b", 200, "[/a b]"},
      {"GET", "/fileserve/", 200, "[/]"},
      {"GET", "/fileserve/d/e.txt", 200, "[/d/e.txt]"},
      {"GET", "http://example.com/api/x", 200, "x"},  // absolute form
      // Wrong method and wrong case are plain not-found, never 405.
      {"POST", "/api/x", 404, "404 page not found"},
      {"get", "/api/x", 404, "404 page not found"},
      {"GET", "/API/X", 404, "404 page not found"},
      {"GET", "/api/x%zz", 400, "400 Bad Request"},
  };
  // Exchange opens a fresh connection for each case, so a 400 that closes the connection cannot
  // disturb the next case.
  for (const auto& c : cases) {
    const auto r = Exchange(port_, BuildRequest(c.method, c.target));
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(r.body, c.body) << c.method << " " << c.target;
  }
}

// ---- trailing-slash redirects ----------------------------------------------

class RedirectTest : public EngineTest {
 protected:
  // Registered before every route, so each route chain and the not-found chain count their runs
  // here; a redirect must leave the count untouched.
  void SetUp() override {
    engine_.Use([this](Context& ctx) -> asio::awaitable<void> {
      ++stage_runs_;
      co_await ctx.Next();
    });
    engine_.Handle("GET", "/", "root", Text("root"));
    engine_.Handle("GET", "/api/system/cpu", "cpu", Text("cpu"));
    engine_.Handle("POST", "/api/file/basic/list/", "list", Text("list"));
    engine_.Handle("GET", "/fileserve/*filepath", "files", Text("file"));
    // The space in this path checks that the Location header gets escaped.
    engine_.Handle("GET", "/a b", "spaced", Text("spaced"));
    // A CONNECT route exists so that "/tunnel/" shows CONNECT is never redirected.
    engine_.Handle("CONNECT", "/tunnel", "tunnel", Text("tunnel"));
    Serve();
  }
  std::atomic<int> stage_runs_{0};
};

TEST_F(RedirectTest, RedirectsWithoutRunningStages) {
  struct Case {
    const char* method;
    const char* target;
    const char* prefix;  // X-Forwarded-Prefix, nullptr for none
    int status;
    const char* location;
  } cases[] = {
      {"GET", "/api/system/cpu/", nullptr, 301, "/api/system/cpu"},
      {"POST", "/api/file/basic/list", nullptr, 307, "/api/file/basic/list/"},
      {"GET", "/fileserve", nullptr, 301, "/fileserve/"},
      // The query survives.
      {"GET", "/fileserve?x=1&y=%20", nullptr, 301, "/fileserve/?x=1&y=%20"},
      {"GET", "/api/system/cpu/?a=1", "/agent", 301, "/agent/api/system/cpu?a=1"},
      // Only a plain path prefix reaches the location.
      {"GET", "/api/system/cpu/", "/a<b>//c\"d/", 301, "/ab/cd/api/system/cpu"},
      {"GET", "/api/system/cpu/", "", 301, "/api/system/cpu"},
      // The location is escaped where a URL path needs it.
      {"GET", "/a%20b/", nullptr, 301, "/a%20b"},
  };
  // GET cases expect 301 and the POST case expects 307. The prefix case with odd characters
  // expects "/ab/cd" in front of the path: the quote and angle characters are dropped, the doubled
  // slash becomes one and the trailing slash goes. An empty prefix adds nothing.
  for (const auto& c : cases) {
    engine::testing::Headers headers;
    // The header is sent only when the case gives a prefix, so nullptr means no header while ""
    // sends an empty one.
    if (c.prefix) headers.emplace_back("X-Forwarded-Prefix", c.prefix);
    const auto r = Exchange(port_, BuildRequest(c.method, c.target, headers));
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.Header("Location"), c.location) << c.target;
    // A 301 carries a small HTML page whose link repeats the location with each & written as
    // &amp;, e.g. "/fileserve/?x=1&amp;y=%20".
    if (c.status == 301) {
      EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
      std::string href = c.location;
      // The search resumes just past the '&', and the inserted "amp;" contains no '&', so the loop
      // ends.
      for (auto at = href.find('&'); at != std::string::npos; at = href.find('&', at + 1))
        href.insert(at + 1, "amp;");
      EXPECT_NE(r.body.find("<a href=\"" + href + "\">"), std::string::npos) << r.body;
    } else {
      // The 307 answer has no page at all, only an explicit zero Content-Length.
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(r.Header("Content-Length"), "0");
    }
  }
  // No case went through a chain, so the counting stage never ran.
  EXPECT_EQ(stage_runs_.load(), 0);
}

TEST_F(RedirectTest, NoRedirectForRootConnectOrUnknownMethod) {
  // None of these is redirected: CONNECT is excluded, PUT has no routes, and "//" is not reduced
  // to an existing route.
  EXPECT_EQ(Exchange(port_, BuildRequest("CONNECT", "/tunnel/")).status, 404);
  EXPECT_EQ(Exchange(port_, BuildRequest("PUT", "/api/system/cpu/")).status, 404);
  EXPECT_EQ(Get(port_, "/api/system/cpu//").status, 404);
  // Each 404 runs the not-found chain, which holds the counting stage once, so three requests give
  // 3.
  EXPECT_EQ(stage_runs_.load(), 3);  // each went through the not-found chain
}

// ---- chains ----------------------------------------------------------------

class ChainTest : public EngineTest {
 protected:
  // Records "name>" before passing on and "<name" after the rest of the chain returns, so nesting
  // shows up in the trace, e.g. "A>h<A".
  Handler Stage(std::string name) {
    return [this, name](Context& ctx) -> asio::awaitable<void> {
      Record(name + ">");
      co_await ctx.Next();
      Record("<" + name);
    };
  }
  // The handler writes nothing: the default answer leaves after the whole
  // chain unwound, so the trace is complete once the client has it.
  Handler Final() {
    return [this](Context&) -> asio::awaitable<void> {
      Record("h");
      co_return;
    };
  }
  // Handlers run on the server's thread while the test thread reads the trace, so both sides take
  // the mutex.
  void Record(const std::string& s) {
    std::lock_guard lock(mu_);
    trace_ += s;
  }
  // Clears the trace so that each request is checked on its own.
  std::string Take() {
    std::lock_guard lock(mu_);
    return std::exchange(trace_, "");
  }
  std::mutex mu_;
  std::string trace_;
};

TEST_F(ChainTest, RouteChainIsCopyOfStagesAtRegistration) {
  // A comes before /early, B before /late and C after both; only the not-found chain, fixed at
  // Serve, holds all three.
  engine_.Use(Stage("A"));
  engine_.Handle("GET", "/early", "early", Final());
  engine_.Use(Stage("B"));
  engine_.Handle("GET", "/late", "late", Final());
  engine_.Use(Stage("C"));
  Serve();

  auto r = Get(port_, "/early");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  // Nothing was written, so the engine sends the default 200 with an empty body and Content-Length
  // 0.
  EXPECT_EQ(r.Header("Content-Length"), "0");
  EXPECT_EQ(Take(), "A>h<A");

  EXPECT_EQ(Get(port_, "/late").status, 200);
  EXPECT_EQ(Take(), "A>B>h<B<A");

  r = Get(port_, "/missing");
  EXPECT_EQ(r.status, 404);
  // The not-found chain ends without a handler mark, and its 18-byte text body goes out after the
  // stages unwind.
  EXPECT_EQ(r.Header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body, "404 page not found");
  EXPECT_EQ(Take(), "A>B>C><C<B<A");
}

TEST_F(ChainTest, StageThatDoesNotContinueStopsTheChain) {
  // Passes the request on only with "X-Pass: 1"; otherwise it answers itself and the rest of the
  // chain never runs.
  engine_.Use([this](Context& ctx) -> asio::awaitable<void> {
    Record("gate");
    if (ctx.Header("X-Pass") == "1") co_return co_await ctx.Next();
    co_await ctx.Send(200, "text/plain", "refused");
  });
  engine_.Handle("GET", "/p", "p", Final());
  Serve();

  auto r = Get(port_, "/p");
  EXPECT_EQ(r.body, "refused");
  // Refused: only "gate" is recorded because the route handler never ran.
  EXPECT_EQ(Take(), "gate");
  r = Get(port_, "/p", {{"X-Pass", "1"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Take(), "gateh");
  // In the not-found chain the stage's own answer stands...
  r = Get(port_, "/nowhere");
  // The stage answered first, so the not-found chain leaves its 200 and body alone.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "refused");
  // ...and a stage passing it on leaves the 404.
  r = Get(port_, "/nowhere", {{"X-Pass", "1"}});
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "404 page not found");
}

TEST_F(EngineTest, NotFoundStatusChangedWithoutAnswerIsSentEmpty) {
  engine_.Use([](Context& ctx) -> asio::awaitable<void> {
    // The status changes but nothing is written, so the engine sends 204 with an empty body
    // instead of the not-found text.
    ctx.SetStatus(204);
    co_return;
  });
  Serve();
  const auto r = Get(port_, "/x");
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(r.body, "");
}

// ---- recovery --------------------------------------------------------------

TEST_F(EngineTest, RecoveryAnswers500AndLaterRequestsWork) {
  // Recovery(true) writes its report to standard error, which is captured below.
  engine_.Use(engine::Recovery(true));
  engine_.Handle("GET", "/boom", "boom", [](Context&) -> asio::awaitable<void> {
    // The throw escapes the handler before anything is written, so recovery can still answer 500.
    throw std::runtime_error("handler exploded");
    co_return;
  });
  engine_.Handle("GET", "/ok", "ok", Text("fine"));
  Serve();

  ::testing::internal::CaptureStderr();
  // Two credential headers and one plain header, to check what the report hides.
  const auto r = Get(port_, "/boom", {{"Cookie", "auth=secret-token"},
                                      {"Authorization", "Bearer hidden"},
                                      {"X-Seen", "visible"}});
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.Header("Content-Length"), "0");
  // The report opens with two line breaks and an escape sequence and closes with an escape
  // sequence and a line break.
  EXPECT_TRUE(report.starts_with("\n\n\x1b[31m")) << report;
  EXPECT_TRUE(report.ends_with("\x1b[0m\n")) << report;
  EXPECT_NE(report.find("handler exploded"), std::string::npos);
  EXPECT_NE(report.find("GET /boom HTTP/1.1"), std::string::npos);
  EXPECT_NE(report.find("X-Seen: visible"), std::string::npos);
  // Cookie and Authorization values appear as "*", while other headers appear as sent.
  EXPECT_NE(report.find("Cookie: *\n"), std::string::npos);
  EXPECT_NE(report.find("Authorization: *\n"), std::string::npos);
  EXPECT_EQ(report.find("secret-token"), std::string::npos);
  EXPECT_EQ(report.find("hidden"), std::string::npos);

  // After recovering, the server keeps answering normally.
  EXPECT_EQ(Get(port_, "/ok").body, "fine");
}

TEST_F(EngineTest, RecoveryAfterBegunAnswerClosesTheConnection) {
  engine_.Use(engine::Recovery(false));
  engine_.Handle("GET", "/half", "half", [](Context& ctx) -> asio::awaitable<void> {
    // The handler promises 10 bytes, writes 3 and throws, so the client cannot tell where the
    // answer ends.
    ctx.ResponseHeaders().set("Content-Length", "10");
    co_await ctx.Write("abc");
    throw std::runtime_error("midway");
  });
  engine_.Handle("GET", "/ok", "ok", Text("fine"));
  Serve();
  ::testing::internal::CaptureStderr();
  // Keep-alive request followed by another: the second must not be answered
  // on a connection whose first answer went out short.
  const std::string two = "GET /half HTTP/1.1\r\nHost: h\r\n\r\nGET /ok HTTP/1.1\r\nHost: h\r\n\r\n";
  const auto all = ExchangeAll(port_, two);
  const std::string report = ::testing::internal::GetCapturedStderr();
  // Only the first answer arrives: the connection closes after the short answer and the pipelined
  // "/ok" is never answered.
  ASSERT_EQ(all.size(), 1u);
  // The status line went out with the first Write, so recovery cannot turn it into 500.
  EXPECT_EQ(all[0].status, 200);
  EXPECT_EQ(all[0].body, "abc");
  EXPECT_NE(report.find("midway"), std::string::npos);
}

// ---- the protocol ----------------------------------------------------------

TEST_F(EngineTest, HeadCarriesLengthButNoBody) {
  engine_.Handle("HEAD", "/", "root", Text("{}"));
  Serve();
  struct Case {
    const char* target;
    int status;
    const char* length;
  } cases[] = {{"/", 200, "2"}, {"/missing", 404, "18"}};
  for (const auto& c : cases) {
    // head_only tells the client not to wait for body bytes after the head; "/missing" reports 18,
    // the length of the not-found text.
    const auto r = Exchange(port_, BuildRequest("HEAD", c.target), /*head_only=*/true);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("Content-Length"), c.length);
    // The raw answer stops at the blank line after the head, so no body bytes were sent.
    EXPECT_TRUE(r.raw.ends_with("\r\n\r\n"));
    EXPECT_FALSE(r.Header("Date").empty());
  }
}

TEST_F(EngineTest, PipelinedRequestsAnsweredInOrderOnOneConnection) {
  engine_.Handle("GET", "/a", "a", Text("first"));
  // This handler never reads its 5-byte body. The engine must drop it, or "hello" would be parsed
  // as the start of the next request.
  engine_.Handle("POST", "/ignore-body", "p", Text("second"));
  engine_.Handle("POST", "/echo", "echo", [](Context& ctx) -> asio::awaitable<void> {
    std::string all;
    // Reads until an empty piece or an error; the chunked request yields "abc" then "de".
    for (;;) {
      auto piece = co_await ctx.ReadBody();
      if (!piece || piece->empty()) break;
      all.append(*piece);
    }
    co_await ctx.Send(200, "text/plain", "got:" + all);
  });
  Serve();
  // A large body that the echo loop gathers piece by piece until ReadBody returns an empty view.
  const std::string big(100000, 'x');
  std::string raw = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n";
  // The handler leaves the body unread: it is skipped for the next request.
  raw += "POST /ignore-body HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
  // A chunked body, to show the echo handler gets the decoded bytes without chunk sizes.
  raw += "POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
  raw += "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(big.size()) +
         "\r\n\r\n" + big;
  // The last request asks to close, so ExchangeAll's reading ends when the server closes.
  raw += "GET /a HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
  const auto all = ExchangeAll(port_, raw);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].body, "first");
  EXPECT_EQ(all[1].body, "second");
  EXPECT_EQ(all[2].body, "got:abcde");
  EXPECT_EQ(all[3].body, "got:" + big);
  EXPECT_EQ(all[4].body, "first");
  // Connection appears only when it changes the default: "close" on the last answer, nothing on a
  // kept-alive HTTP/1.1 answer.
  EXPECT_EQ(all[4].Header("Connection"), "close");
  EXPECT_EQ(all[0].Header("Connection"), "");
}

TEST_F(EngineTest, Http10ClosesUnlessKeepAliveAsked) {
  engine_.Handle("GET", "/a", "a", Text("a"));
  Serve();
  // An HTTP/1.0 request without keep-alive gets a 1.0 status line and "Connection: close", so the
  // second request is never answered.
  auto all = ExchangeAll(port_, "GET /a HTTP/1.0\r\n\r\nGET /a HTTP/1.0\r\n\r\n");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].raw.starts_with("HTTP/1.0 200 OK\r\n"));
  EXPECT_EQ(all[0].Header("Connection"), "close");
  // With keep-alive asked, the answer echoes it and the second request is served on the same
  // connection.
  all = ExchangeAll(port_,
                    "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /a HTTP/1.0\r\n\r\n");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Header("Connection"), "keep-alive");
}

// A client that sends the head, waits for the interim answer, then the body.
TEST_F(EngineTest, ExpectContinueAnsweredWhenBodyIsRead) {
  // Reads one piece only; on failure the error text becomes the body, so any read error would show
  // in the answer.
  engine_.Handle("POST", "/echo", "echo", [](Context& ctx) -> asio::awaitable<void> {
    auto piece = co_await ctx.ReadBody();
    std::string body = piece ? std::string(*piece) : piece.error().message;
    co_await ctx.Send(200, "text/plain", std::move(body));
  });
  Serve();
  // A bare socket, because this exchange must pause between head and body, which the helpers do
  // not do.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto send_all = [fd](std::string_view s) {
    ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
  };
  auto read_some = [fd] {
    pollfd p{fd, POLLIN, 0};
    // Gives up after 5 s; an empty result on timeout or close ends the loop at the end of the
    // test.
    if (::poll(&p, 1, 5000) <= 0) return std::string();
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  };
  send_all(
      "POST /echo HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4\r\n"
      "Connection: close\r\n\r\n");
  // The interim answer arrives before any body byte is sent, triggered by the handler's ReadBody.
  EXPECT_EQ(read_some(), "HTTP/1.1 100 Continue\r\n\r\n");
  send_all("ping");
  std::string rest;
  for (std::string s; !(s = read_some()).empty();) rest += s;
  EXPECT_TRUE(rest.starts_with("HTTP/1.1 200 OK\r\n")) << rest;
  // The final answer comes after the blank line and echoes "ping".
  EXPECT_TRUE(rest.ends_with("\r\n\r\nping")) << rest;
  ::close(fd);
}

TEST_F(EngineTest, MalformedRequestsGet400AndClose) {
  engine_.Handle("GET", "/", "root", Text("root"));
  Serve();
  struct Case {
    const char* name;
    std::string raw;
    int status;
  } cases[] = {
      {"garbage line", "GARBAGE\r\n\r\n", 400},
      {"bad header", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
      {"two lengths", "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"relative target", "GET foo HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"bad escape", "GET /%4 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"huge head", "GET / HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {"version 2", "GET / HTTP/2.0\r\n\r\n", 505},
  };
  for (const auto& c : cases) {
    // Each bad request is followed by a valid one. Exactly one answer with "Connection: close"
    // shows the server answered the error and closed instead of reading on. Two Content-Length
    // headers give 400, a 70000-byte header gives 431 and HTTP/2.0 gives 505.
    const auto all = ExchangeAll(port_, c.raw + "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_EQ(all.size(), 1u) << c.name;
    EXPECT_EQ(all[0].status, c.status) << c.name;
    EXPECT_EQ(all[0].Header("Connection"), "close") << c.name;
  }
  // A fresh connection still gets served after all the rejected ones.
  EXPECT_EQ(Get(port_, "/").body, "root");  // still serving
}

TEST_F(EngineTest, WriteFileSendsTheRangeAndClosesWhenTheFileIsShort) {
  char path[] = "/tmp/engine_test_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string content;
  // The letters cycle a..z, so any slice compared below depends on its exact offset.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>('a' + i % 26);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  // Each handler declares Content-Length as the requested length, then streams that range of the
  // shared descriptor.
  auto send_file = [fd](std::uint64_t offset, std::uint64_t length) -> Handler {
    return [=](Context& ctx) -> asio::awaitable<void> {
      ctx.ResponseHeaders().set("Content-Length", std::to_string(length));
      co_await ctx.WriteFile(fd, offset, length);
    };
  };
  engine_.Handle("GET", "/part", "part", send_file(10, 70000));
  // The same handler under HEAD: the head carries 70000, but no file bytes follow it.
  engine_.Handle("HEAD", "/part", "part", send_file(10, 70000));
  // Offset 99990 leaves only 10 of the 20 promised bytes in the 100000-byte file.
  engine_.Handle("GET", "/short", "short", send_file(99990, 20));
  engine_.Handle("GET", "/ok", "ok", Text("ok"));
  Serve();

  auto all = ExchangeAll(port_, "GET /part HTTP/1.1\r\nHost: h\r\n\r\n"
                                "GET /ok HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(all.size(), 2u);
  // Bytes 10 to 70009 arrive whole, and the connection stays usable for the next request.
  EXPECT_EQ(all[0].body, content.substr(10, 70000));
  EXPECT_EQ(all[1].body, "ok");

  const auto head = Exchange(port_, BuildRequest("HEAD", "/part"), /*head_only=*/true);
  EXPECT_EQ(head.Header("Content-Length"), "70000");
  EXPECT_TRUE(head.raw.ends_with("\r\n\r\n"));

  // Ten bytes short of the promised length: the connection must end there.
  all = ExchangeAll(port_, "GET /short HTTP/1.1\r\nHost: h\r\n\r\n"
                           "GET /ok HTTP/1.1\r\nHost: h\r\n\r\n");
  // Ten bytes short, so the engine closes and the pipelined "/ok" gets no answer.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].body, content.substr(99990));
  ::close(fd);
  ::unlink(path);
}

// Child processes started by handlers must not inherit the listener or the
// client connections.
TEST_F(EngineTest, SocketsAreCloseOnExec) {
  engine_.Handle("GET", "/", "root", Text("root"));
  Serve();
  // Lists this process's socket descriptors above 2. Client and server live in the same process,
  // so both ends show up; "." and ".." turn into 0 and are skipped.
  auto sockets = [] {
    std::vector<int> out;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(dir)) {
      const int fd = std::atoi(e->d_name);
      struct stat st {};
      if (fd > 2 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) out.push_back(fd);
    }
    ::closedir(dir);
    return out;
  };
  const std::size_t before = sockets().size();
  // The client itself is opened close-on-exec, so the loop below can demand the flag on every
  // socket.
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The server's end appears once accepted.
  for (int i = 0; i < 200 && sockets().size() < before + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto all = sockets();
  // Polls for up to about one second (200 × 5 ms) until both the client's end and the server's
  // accepted end exist.
  EXPECT_GE(all.size(), before + 2);
  // Every socket checked here, the listener included, must carry FD_CLOEXEC.
  for (int fd : all) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
  ::close(client);
}

// Out of descriptors the server pauses, says so, and accepts once it can.
TEST_F(EngineTest, AcceptRetriesWhenOutOfDescriptors) {
#ifdef __SANITIZE_ADDRESS__
  // Skipped under the address sanitizer, whose runtime needs free descriptors of its own.
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
  engine_.Handle("GET", "/", "root", Text("root"));
  Serve();
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  ::testing::internal::CaptureStderr();
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  // The soft limit drops to 256, then duplicates of the client fill every free slot so the
  // server's accept has none left.
  low.rlim_cur = 256;
  ::setrlimit(RLIMIT_NOFILE, &low);
  std::vector<int> fillers;
  for (int fd; (fd = ::dup(client)) >= 0;) fillers.push_back(fd);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the connection through the listen backlog even though the server cannot
  // yet accept it.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Long enough for the 5 ms and 10 ms pauses even on a loaded machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Descriptors are freed and the limit restored, so the next accept retry succeeds.
  for (int fd : fillers) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  // Connection: close makes the server end the connection, which ends the read loop without
  // waiting for the timeout.
  const std::string request = "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string answer;
  char buf[1024];
  pollfd p{client, POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0) {
    const ssize_t n = ::read(client, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(client);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answer.ends_with("\r\n\r\nroot")) << answer;
  // The report names the error and the growing pauses, which must include 5 ms and 10 ms.
  EXPECT_NE(err.find("too many open files"), std::string::npos) << err;
  EXPECT_NE(err.find(" 5ms"), std::string::npos) << err;
  EXPECT_NE(err.find(" 10ms"), std::string::npos) << err;
}

// ---- listening -------------------------------------------------------------

TEST(Listen, ErrorsReadLikeTheOperatingSystemsListenErrors) {
  engine::Engine first(engine::Mode::kRelease);
  // Holds a port, so binding the same address below fails with "address already in use".
  auto taken = first.Start("127.0.0.1:0");
  ASSERT_TRUE(taken);
  const std::string port = std::to_string(*taken);
  struct Case {
    std::string address;
    std::string error;
  } cases[] = {
      {"127.0.0.1:" + port, "listen tcp 127.0.0.1:" + port + ": bind: address already in use"},
      {"::1:9932", "listen tcp: address ::1:9932: too many colons in address"},
      {":-5", "listen tcp: address -5: invalid port"},
      {"0.0.0.0:65536", "listen tcp: address 65536: invalid port"},
      {"127.0.0.1", "listen tcp: address 127.0.0.1: missing port in address"},
      {"[::1:80", "listen tcp: address [::1:80: missing ']' in address"},
  };
  // A fresh engine for each case. The message quotes the whole address, or only the port part when
  // the port is the problem, e.g. ":-5" reports "-5".
  for (const auto& c : cases) {
    engine::Engine e(engine::Mode::kRelease);
    auto r = e.Start(c.address);
    ASSERT_FALSE(r) << c.address;
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST(Listen, WildcardAcceptsIPv4) {
  engine::Engine e(engine::Mode::kRelease);
  e.Handle("GET", "/", "root", Text("up"));
  auto port = e.Start("0.0.0.0:0");
  ASSERT_TRUE(port) << port.error().message;
  EXPECT_EQ(Get(*port, "/").body, "up");
  // The temporary engine is destroyed at the end of the statement, and its destructor stops
  // serving; "localhost" must resolve and bind.
  auto named = engine::Engine(engine::Mode::kRelease).Start("localhost:0");
  EXPECT_TRUE(named) << named.error().message;
}

// ---- debug notices ---------------------------------------------------------

TEST(DebugNotices, RouteLinesAndRedirectsInDebugModeOnly) {
  ::testing::internal::CaptureStdout();
  {
    // Scoped so that the destructor stops serving before standard output is read.
    engine::Engine e(engine::Mode::kDebug);
    e.Use(engine::Recovery(true));
    // One global stage plus the handler gives "(2 handlers)", with the method padded to 6 columns
    // and the path to 25.
    e.Handle("POST", "/api/file/basic/list/", "server::api::FileBasicListPOST", Text("x"));
    auto port = e.Start("127.0.0.1:0");
    ASSERT_TRUE(port);
    // POST without the trailing slash is redirected with 307, which debug mode reports as a
    // redirect line.
    EXPECT_EQ(Exchange(*port, BuildRequest("POST", "/api/file/basic/list")).status, 307);
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The constructor's warning is the first thing written.
  EXPECT_TRUE(out.starts_with("[AGENT-debug] [WARNING]")) << out;
  EXPECT_NE(out.find("[AGENT-debug] POST   /api/file/basic/list/     --> "
                     "server::api::FileBasicListPOST (2 handlers)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[AGENT-debug] redirecting request 307: /api/file/basic/list --> "
                     "/api/file/basic/list/\n"),
            std::string::npos)
      << out;

  ::testing::internal::CaptureStdout();
  {
    // The same kind of redirect in release mode must leave standard output empty.
    engine::Engine e(engine::Mode::kRelease);
    e.Handle("GET", "/x/", "x", Text("x"));
    auto port = e.Start("127.0.0.1:0");
    ASSERT_TRUE(port);
    EXPECT_EQ(Get(*port, "/x").status, 301);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(DebugNotices, DefaultWarnsThenAttachesLoggerAndRecovery) {
  ::testing::internal::CaptureStdout();
  // Default attaches the logger and recovery, so one route shows "(3 handlers)".
  auto e = engine::Engine::Default();
  e->Handle("GET", "/", "root", Text("x"));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(e->mode(), engine::Mode::kDebug);
  const auto attached = out.find("already attached");
  const auto debug = out.find("--debug");
  // Default writes its notice before constructing the engine, so "already attached" precedes the
  // "--debug" warning.
  EXPECT_LT(attached, debug) << out;
  EXPECT_NE(out.find("--> root (3 handlers)"), std::string::npos) << out;
}

TEST(DebugNotices, RunFailureIsReportedOnStderrInDebugMode) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  engine::Engine e(engine::Mode::kDebug);
  // The address fails to parse, so Run returns at once; it still prints its listening notice first
  // and reports the error on standard error.
  const errors::Error err = e.Run(":-5");
  const std::string err_out = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.message, "listen tcp: address -5: invalid port");
  EXPECT_EQ(err_out, "[AGENT-debug] [ERROR] listen tcp: address -5: invalid port\n");
  EXPECT_NE(out.find("[AGENT-debug] Listening and serving HTTP on :-5\n"), std::string::npos);
  EXPECT_NE(out.find("proxy"), std::string::npos);
}

}  // namespace
