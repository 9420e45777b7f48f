/*
 * Exercises the agent's login route and the cookie gate in front of other paths, against a real
 * agent process started once for the suite. Login posts JSON bodies to /api/action/login, TokenOf
 * pulls the token out of a success body, and Gated requests an unrouted path, so a 404 means the
 * gate let the request through and a 200 with kRefused means it did not. The parameterised suite
 * reuses AuthTest's static agent. The restart test starts its own two agents to show that a token
 * does not outlive its process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/engine/testing/http_client.hpp"
#include "tests/integration/agent_process.hpp"

namespace {

using engine::testing::Headers;
using engine::testing::Response;
using integration::AgentProcess;

// The exact body the gate answers with, under status 200, when no acceptable auth cookie is
// present.
constexpr std::string_view kRefused = R"({"error":"请先登录","success":-1001})";
// The body for any decodable login body whose credentials do not match, including JSON null and
// bodies that lack the expected members.
constexpr std::string_view kWrongCredentials = R"({"error":"账号或密码错误","success":-1})";
// Built from kPassword so that it matches what Serve passes on the command line; the user name is
// written out and must equal kUsername.
const std::string kLoginBody =
    std::string(R"({"username":"admin","password":")") + AgentProcess::kPassword + "\"}";

// The token out of {"result":{"token":"T"}}, empty for any other body.
std::string TokenOf(const Response& r) {
  constexpr std::string_view kHead = R"({"result":{"token":")";
  constexpr std::string_view kTail = R"("}})";
  const std::string& b = r.body;
  // Anything else, such as an error body or a result with more members, gives an empty string,
  // which the tests then see as a wrong size.
  if (!b.starts_with(kHead) || !b.ends_with(kTail)) return "";
  // Keeps what lies between the 20-byte head and the 3-byte tail; for example, a 264-byte body
  // leaves 264 - 20 - 3 = 241 bytes.
  return b.substr(kHead.size(), b.size() - kHead.size() - kTail.size());
}

// One agent for the whole suite: every login costs a bcrypt verification.
class AuthTest : public testing::Test {
 protected:
  // release() moves ownership to the static raw pointer, so the agent outlives each test and is
  // freed only in TearDownTestSuite; Serve returns a process even when it never started listening.
  static void SetUpTestSuite() { agent_ = AgentProcess::Serve().release(); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // Stops each test at once, showing the agent's stderr, when the shared agent never reached the
  // listening state.
  void SetUp() override { ASSERT_TRUE(agent_->listening()) << agent_->Stderr(); }

  static Response Login(std::string_view body, Headers headers = {}) {
    return engine::testing::Post(agent_->port(), "/api/action/login", body, headers);
  }
  // A full login on the shared agent; it yields an empty token if the agent rejected it.
  static std::string LoginToken() { return TokenOf(Login(kLoginBody)); }
  // A gated path without a route: the gate answers, or the not-found chain.
  static Response Gated(Headers headers) {
    // A path with no route, so the answer depends only on the gate: the plain 404 when the cookie
    // passes, and kRefused when it does not.
    return engine::testing::Get(agent_->port(), "/no/such/path", headers);
  }

  // Owned by the suite and shared by AuthTest and LoginBodyTest cases; it is nullptr outside
  // SetUpTestSuite and TearDownTestSuite.
  static AgentProcess* agent_;
};

AgentProcess* AuthTest::agent_ = nullptr;

TEST_F(AuthTest, LoginWithPortInHostSetsHostOnlyCookieAndWarns) {
  std::string host = "127.0.0.1:" + std::to_string(agent_->port());
  Response r = Login(kLoginBody, {{"Host", host}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  std::string token = TokenOf(r);
  // Every successful login in this file is checked against this token length, and the truncation
  // case below cuts exactly one byte from it.
  EXPECT_EQ(token.size(), 241u) << r.body;
  // Exactly one Set-Cookie line, and with a port in Host it carries no Domain attribute.
  EXPECT_EQ(r.HeaderValues("Set-Cookie"),
            std::vector<std::string>{"auth=" + token + "; Path=/; Max-Age=2592000; HttpOnly"});
  std::string warning = "\"" + host + "\"";
  // The agent writes the quoted Host value to stderr; the dotted-address test below checks that
  // this warning is absent.
  EXPECT_NE(agent_->Stderr().find(warning), std::string::npos) << agent_->Stderr();

  // The token opens the gate: an unrouted path now gets the plain 404.
  Response gated = Gated({{"Cookie", "auth=" + token}});
  EXPECT_EQ(gated.status, 404);
  EXPECT_EQ(gated.body, "404 page not found");
}

TEST_F(AuthTest, LoginWithDottedAddressHostWritesDomain) {
  Response r = Login(kLoginBody, {{"Host", "192.168.1.1"}});
  std::string token = TokenOf(r);
  ASSERT_FALSE(token.empty()) << r.body;
  // A bare dotted address in Host becomes the cookie's Domain.
  EXPECT_EQ(r.Header("Set-Cookie"),
            "auth=" + token + "; Path=/; Domain=192.168.1.1; Max-Age=2592000; HttpOnly");
  EXPECT_EQ(agent_->Stderr().find("\"192.168.1.1\""), std::string::npos) << agent_->Stderr();
}

struct BodyCase {
  std::string name;
  std::string body;
  std::string want;  // the answer body; "token" for a successful login
};

// Inherits AuthTest so that every parameter shares the one suite agent instead of starting its
// own.
class LoginBodyTest : public AuthTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(LoginBodyTest, Answer) {
  const BodyCase& c = GetParam();
  Response r = Login(c.body);
  EXPECT_EQ(r.status, 200);
  // The sentinel "token" switches from an exact body match to a length check, because the token
  // differs on each login.
  if (c.want == "token") {
    EXPECT_EQ(TokenOf(r).size(), 241u) << r.body;
    EXPECT_TRUE(r.HasHeader("Set-Cookie"));
  } else {
    EXPECT_EQ(r.body, c.want);
    // A failed login must never set a cookie.
    EXPECT_FALSE(r.HasHeader("Set-Cookie"));
  }
}

const std::string kPw = AgentProcess::kPassword;

// The accepted forms show case-insensitive keys, bytes after the object ignored, escapes decoded
// and unknown members skipped. The rejected forms show case-sensitive values and a later duplicate
// username overriding the earlier one. The name lambda turns each case name into the test name, so
// names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Bodies, LoginBodyTest,
    testing::Values(
        // Reader failures pass the reader's text through.
        BodyCase{"empty", "", R"({"error":"EOF","success":-1})"},
        BodyCase{"white_space", " \r\n\t", R"({"error":"EOF","success":-1})"},
        BodyCase{"cut_short", R"({"username":"adm)", R"({"error":"unexpected EOF","success":-1})"},
        // Decodable but wrong.
        BodyCase{"json_null", "null", std::string(kWrongCredentials)},
        BodyCase{"no_members", R"({"user":"admin","pass":"x"})", std::string(kWrongCredentials)},
        BodyCase{"wrong_password", R"({"username":"admin","password":"nope"})",
                 std::string(kWrongCredentials)},
        BodyCase{"user_name_case", R"({"username":"Admin","password":")" + kPw + "\"}",
                 std::string(kWrongCredentials)},
        BodyCase{"password_case", R"({"username":"admin","password":"INTEGRATION-PW"})",
                 std::string(kWrongCredentials)},
        BodyCase{"later_member_wins", R"({"username":"admin","password":")" + kPw +
                                          R"(","username":"root"})",
                 std::string(kWrongCredentials)},
        // Accepted forms.
        BodyCase{"exact", kLoginBody, "token"},
        BodyCase{"other_key_case", R"({"USERNAME":"admin","Password":")" + kPw + "\"}", "token"},
        BodyCase{"trailing_bytes", kLoginBody + "}{ garbage", "token"},
        BodyCase{"escaped", R"({"username":"\u0061dmin","password":")" + kPw + "\"}", "token"},
        BodyCase{"extra_members", R"({"x":[1,{}],"username":"admin","password":")" + kPw + "\"}",
                 "token"}),
    [](const auto& i) { return i.param.name; });

TEST_F(AuthTest, LoginWithWrongTypeFailsWithReaderError) {
  Response r = Login(R"({"username":1,"password":"x"})");
  EXPECT_TRUE(r.body.starts_with(R"({"error":")")) << r.body;
  EXPECT_TRUE(r.body.ends_with(R"(","success":-1})")) << r.body;
  // A member of the wrong type fails in the reader before any credential check, so the error text
  // differs from kWrongCredentials even though the shape is the same.
  EXPECT_NE(r.body, kWrongCredentials);
}

TEST_F(AuthTest, GateReadsOnlyTheFirstWellFormedAuthCookie) {
  std::string t = LoginToken();
  ASSERT_EQ(t.size(), 241u);
  struct Case {
    std::string name;
    Headers headers;
    bool pass;
  } cases[] = {
      {"no_cookie", {}, false},
      {"other_case_name", {{"Cookie", "Auth=" + t}}, false},
      {"quoted", {{"Cookie", "auth=\"" + t + "\""}}, true},
      {"among_others", {{"Cookie", "a=1;auth=" + t + " ; b=2"}}, true},
      {"percent_encoded", {{"Cookie", "auth=" + t.substr(0, 36) + "%2E" + t.substr(37)}}, true},
      {"good_then_bad", {{"Cookie", "auth=" + t + "; auth=bogus"}}, true},
      {"bad_then_good", {{"Cookie", "auth=bogus; auth=" + t}}, false},
      {"malformed_skipped", {{"Cookie", "auth=a\\b; auth=" + t}}, true},
      {"second_header_line", {{"Cookie", "x=1"}, {"Cookie", "auth=" + t}}, true},
      {"truncated", {{"Cookie", "auth=" + t.substr(0, 240)}}, false},
      {"not_in_authorization", {{"Authorization", "Bearer " + t}}, false},
  };
  // Taken together, the cases show the gate takes the first auth cookie that parses, across header
  // lines, and skips malformed values. A later good cookie does not rescue an earlier well-formed
  // bad one. A percent-encoded byte 36 still passes, while a token shortened to 240 bytes does
  // not.
  for (const Case& c : cases) {
    Response r = Gated(c.headers);
    EXPECT_EQ(r.status, c.pass ? 404 : 200) << c.name;
    EXPECT_EQ(r.body, c.pass ? "404 page not found" : kRefused) << c.name;
  }
}

// The first agent is destroyed at the end of the inner block before the second one starts, so the
// refusal shows that a token issued by one process is not accepted by the next.
TEST(AuthRestart, TokenOfAnEarlierRunIsRefused) {
  std::string token;
  {
    auto first = AgentProcess::Serve();
    ASSERT_TRUE(first->listening()) << first->Stderr();
    token = TokenOf(engine::testing::Post(first->port(), "/api/action/login", kLoginBody));
    ASSERT_EQ(token.size(), 241u);
  }
  auto second = AgentProcess::Serve();
  ASSERT_TRUE(second->listening()) << second->Stderr();
  Response r = engine::testing::Get(second->port(), "/no/such/path", {{"Cookie", "auth=" + token}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kRefused);
}

}  // namespace
