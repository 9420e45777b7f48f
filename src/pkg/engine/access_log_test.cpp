/*
 * Tests the access log in two ways. DurationText is checked against a table of durations. The full
 * logger runs in a real engine on a loopback port, with a sink that collects lines under a mutex.
 * Each request waits on the condition variable for its line, because the logger writes it only
 * after the answer has gone out.
 */
#include "pkg/engine/access_log.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>

#include "pkg/engine/engine.hpp"
#include "pkg/engine/testing/http_client.hpp"

namespace {

using engine::Context;
namespace asio = boost::asio;
using namespace std::chrono_literals;

// The table covers each unit boundary, dropped trailing zeros, the rollover into minutes and
// hours, and a negative value. The count is printed on failure.
TEST(DurationText, ShowsTheLargestFittingUnit) {
  struct Case {
    std::chrono::nanoseconds d;
    const char* text;
  } cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {850ns, "850ns"},
      {1000ns, "1µs"},
      {1500ns, "1.5µs"},
      {12345678ns, "12.345678ms"},
      {999999999ns, "999.999999ms"},
      {2500ms, "2.5s"},
      {1234567891ns, "1.234567891s"},
      {90s, "1m30s"},
      {90500ms, "1m30.5s"},
      {3600s, "1h0m0s"},
      {-1500ns, "-1.5µs"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::DurationText(c.d), c.text) << c.d.count();
}

// Serves with an access logger whose lines land in memory.
class AccessLogTest : public ::testing::Test {
 protected:
  // Registers the logger before the routes so that it wraps each of them. /failing records two
  // errors and returns without sending anything. Port 0 lets the system pick a free port.
  void Serve(bool colours) {
    engine_.Use(engine::AccessLogger(
        [this](std::string_view line) {
          std::lock_guard lock(mu_);
          lines_.emplace_back(line);
          cv_.notify_all();
        },
        colours));
    engine_.Handle("GET", "/x", "x", [](Context& ctx) -> asio::awaitable<void> {
      co_await ctx.Send(200, "text/plain", "x");
    });
    engine_.Handle("GET", "/failing", "failing", [](Context& ctx) -> asio::awaitable<void> {
      ctx.AddError("first trouble");
      ctx.AddError("second trouble");
      co_return;
    });
    auto port = engine_.Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }
  // The line is written after the answer left, so wait for it.
  std::string Request(std::string_view target, const engine::testing::Headers& headers = {}) {
    engine::testing::Get(port_, target, headers);
    std::unique_lock lock(mu_);
    // Waits up to five seconds. On timeout an empty string comes back, so the caller's expectation
    // fails instead of the test hanging.
    cv_.wait_for(lock, 5s, [this] { return !lines_.empty(); });
    if (lines_.empty()) return {};
    // Lines are taken oldest first, so each Request gets the line of its own request as long as
    // requests run one at a time.
    std::string line = std::move(lines_.front());
    lines_.erase(lines_.begin());
    return line;
  }

  engine::Engine engine_{engine::Mode::kRelease};
  std::uint16_t port_ = 0;
  // mu_ guards lines_, which the server side fills and the test thread drains. cv_ is signalled
  // for each new line.
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

TEST_F(AccessLogTest, LineLayout) {
  Serve(false);
  const std::string line = Request("/x?q=%22a%22");
  // The regex pins the layout with colours off. It checks the stamp and the three-wide status,
  // captures the latency column, and expects the address right-aligned in 15, the method padded to
  // 7, and the quoted path with its raw query.
  const std::regex layout(
      R"(\[AGENT\] \d{4}/\d\d/\d\d - \d\d:\d\d:\d\d \| 200 \| (.+) \|       127\.0\.0\.1 \| GET      "/x\?q=%22a%22"
)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
  // Latency is right-aligned in 13 characters ("µ" is one).
  std::string latency = m[1];
  // The micro sign takes two bytes in UTF-8, so one is subtracted from the byte count to get the
  // display width.
  const std::size_t micro = latency.find("µ");
  EXPECT_EQ(latency.size() - (micro == std::string::npos ? 0 : 1), 13u) << latency;
  EXPECT_TRUE(std::regex_search(latency, std::regex(R"(^ *[0-9.]+(ns|µs|ms|s)$)"))) << latency;

  // A quoted path escapes what a terminal should not see raw.
  EXPECT_NE(Request("/x%22%0a").find(R"( "/x\"\n")"), std::string::npos);
}

// Each recorded error follows the request line on a line of its own, in the order it was added.
TEST_F(AccessLogTest, ErrorsFollowTheLine) {
  Serve(false);
  const std::string line = Request("/failing");
  EXPECT_TRUE(line.ends_with("\"/failing\"\nError #01: first trouble\nError #02: second trouble\n"))
      << line;
}

// With colours on, status and method each sit between a colour sequence and a reset. A 404 from an
// unknown route gets the colour for the 4xx class.
TEST_F(AccessLogTest, ColoursWhenAsked) {
  Serve(true);
  std::string line = Request("/x");
  EXPECT_NE(line.find("|\x1b[97;42m 200 \x1b[0m|"), std::string::npos) << line;
  EXPECT_NE(line.find("|\x1b[97;44m GET     \x1b[0m \"/x\""), std::string::npos) << line;
  line = Request("/missing");
  EXPECT_NE(line.find("|\x1b[90;43m 404 \x1b[0m|"), std::string::npos) << line;
}

// Checks ClientIP through the log column. The leftmost forwarded entry, trimmed, wins. X-Real-IP
// is used when X-Forwarded-For holds a non-address, and the peer address when neither header
// qualifies.
TEST_F(AccessLogTest, ClientAddressFromForwardingHeaders) {
  Serve(false);
  struct Case {
    const char* name;
    engine::testing::Headers headers;
    const char* column;  // right-aligned in 15
  } cases[] = {
      {"peer", {}, "      127.0.0.1"},
      {"leftmost forwarded", {{"X-Forwarded-For", " 10.0.0.1 , 10.0.0.2"}}, "       10.0.0.1"},
      {"forwarded IPv6", {{"X-Forwarded-For", "2001:db8::1"}}, "    2001:db8::1"},
      {"real ip", {{"X-Real-IP", "10.9.9.9"}}, "       10.9.9.9"},
      // A list with anything but addresses is passed over.
      {"bad list, real ip",
       {{"X-Forwarded-For", "10.0.0.1, unknown"}, {"X-Real-IP", "10.9.9.9"}},
       "       10.9.9.9"},
      {"bad list only", {{"X-Forwarded-For", "unknown"}}, "      127.0.0.1"},
  };
  for (const auto& c : cases) {
    const std::string line = Request("/x", c.headers);
    EXPECT_NE(line.find(std::string(" | ") + c.column + " |"), std::string::npos)
        << c.name << ": " << line;
  }
}

}  // namespace
