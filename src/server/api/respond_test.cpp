/*
 * Tests the respond helpers against a real engine on a loopback port, sending HTTP requests and
 * comparing status, headers and exact body text. The login route echoes the decoded username and
 * password through WriteError with success 0, so each decode result can be read straight off the
 * body.
 */
#include "server/api/respond.hpp"

#include <gtest/gtest.h>

#include <string>

#include "models/request_action_login.hpp"
#include "models/response_system_cpu.hpp"
#include "pkg/engine/engine.hpp"
#include "pkg/engine/testing/http_client.hpp"

namespace {

namespace asio = boost::asio;
using engine::Context;
using engine::testing::BuildRequest;
using engine::testing::Exchange;

// Serves three routes: a success answer, the same with a content type set
// by an earlier stage, and a login body read back as an answer.
class RespondTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.Handle("GET", "/cpu", "cpu", [](Context& ctx) -> asio::awaitable<void> {
      models::ResponseSystemCPU answer{.Result = models::SystemCPU{52, 12}};
      co_await api::WriteJSON(ctx, answer);
    });
    engine_.Handle("GET", "/typed", "typed", [](Context& ctx) -> asio::awaitable<void> {
      // Set before WriteJSON runs, so SendJSON has to keep this value rather than set its own.
      ctx.ResponseHeaders().set("Content-Type", "text/x-kept");
      models::ResponseSystemCPU answer;
      co_await api::WriteJSON(ctx, answer);
    });
    engine_.Handle("POST", "/login", "login", [](Context& ctx) -> asio::awaitable<void> {
      models::RequestActionLogin req;
      if (auto r = co_await api::ReadJSON(ctx, req); !r) {
        co_return co_await api::WriteError(ctx, r.error().message, -1);
      }
      co_await api::WriteError(ctx, req.Username + "/" + req.Password, 0);
    });
    // Port 0 lets the system choose a free port, and Start returns the one actually bound.
    auto port = engine_.Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }

  engine::Engine engine_{engine::Mode::kRelease};
  std::uint16_t port_ = 0;
};

TEST_F(RespondTest, WritesStatus200JsonAndNothingElse) {
  auto r = engine::testing::Get(port_, "/cpu");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.body, R"({"result":{"temperature":52,"usage":12}})");

  r = engine::testing::Get(port_, "/typed");
  EXPECT_EQ(r.status, 200);
  // HeaderValues also catches a second Content-Type being added next to the kept one.
  EXPECT_EQ(r.HeaderValues("Content-Type"), std::vector<std::string>{"text/x-kept"});
  // An answer whose Result is left at its default marshals to a bare {}.
  EXPECT_EQ(r.body, "{}");
}

TEST_F(RespondTest, ReadsTheFirstValueOfTheBody) {
  // Success 0 is left out of the body, so a clean decode shows only the echoed
  // "username/password". Null leaves the record unchanged, which gives "/", and the text after the
  // first value is never read.
  struct {
    const char* name;
    std::string body;
    std::string want;
  } const cases[] = {
      {"Empty", "", R"({"error":"EOF","success":-1})"},
      {"WhiteSpace", " \n ", R"({"error":"EOF","success":-1})"},
      {"Truncated", R"({"username":"a)", R"({"error":"unexpected EOF","success":-1})"},
      {"Null", "null", R"({"error":"/"})"},
      {"CaseAndGarbage", R"({"USERNAME":"a","Password":"b"} trailing {{{)", R"({"error":"a/b"})"},
      {"WrongType", R"({"username":1})",
       R"({"error":"json: cannot unmarshal number into field \"username\" of type string","success":-1})"},
      {"Syntax", "{x}", R"({"error":"json: syntax error","success":-1})"},
  };
  for (const auto& c : cases) {
    auto r = engine::testing::Post(port_, "/login", c.body);
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.body, c.want) << c.name;
  }
}

TEST_F(RespondTest, ReadsAChunkedBodyPieceByPiece) {
  // The key is split across the first two chunks, so the reader must join pieces fed separately.
  // The value bytes arrive in their own chunk with the opening quote and must come back unchanged.
  const std::string request =
      "POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\n{\"u\r\n"
      "9\r\nsername\":\r\n"
      "4\r\n\"\xE4\xBD\xA0\r\n"
      "2\r\n\"}\r\n"
      "0\r\n\r\n";
  auto r = Exchange(port_, request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"error\":\"\xE4\xBD\xA0/\"}");
}

}  // namespace
