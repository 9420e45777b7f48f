/*
 * Checks the built router end to end on loopback ports. "/" must answer the empty envelope for all
 * nine methods without a cookie, release mode must print nothing, and debug mode must print each
 * route with its handler count in registration order.
 */
#include "server/router/router.hpp"

#include <gtest/gtest.h>

#include "pkg/engine/testing/http_client.hpp"

namespace {

using engine::testing::BuildRequest;
using engine::testing::Exchange;

class RootRoutes : public ::testing::TestWithParam<const char*> {};

TEST_P(RootRoutes, AnswerEmptyEnvelopeWithoutLogin) {
  auto e = router::BuildRouter(false);
  auto port = e->Start("127.0.0.1:0");
  ASSERT_TRUE(port) << port.error().message;
  const std::string method = GetParam();
  // For HEAD the answer keeps Content-Length 2 but sends no body, so the raw text must end at the
  // blank line after the headers.
  const bool head = method == "HEAD";
  const auto r = Exchange(*port, BuildRequest(method, "/"), head);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.Header("Content-Length"), "2");
  EXPECT_EQ(r.body, head ? "" : "{}");
  if (head) {
    EXPECT_TRUE(r.raw.ends_with("\r\n\r\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(AllNine, RootRoutes,
                         ::testing::Values("GET", "POST", "PUT", "PATCH", "HEAD", "OPTIONS",
                                           "DELETE", "CONNECT", "TRACE"));

TEST(Router, ReleaseModeWritesNothingOnStdout) {
  ::testing::internal::CaptureStdout();
  // Stdout is captured from building the engine through both requests and Stop, so any access-log
  // line would fail the test.
  auto e = router::BuildRouter(false);
  auto port = e->Start("127.0.0.1:0");
  ASSERT_TRUE(port);
  EXPECT_EQ(engine::testing::Get(*port, "/").status, 200);
  EXPECT_EQ(Exchange(*port, BuildRequest("POST", "/")).status, 200);
  e->Stop();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(Router, DebugModeListsRoutesWithTheirStageCounts) {
  ::testing::internal::CaptureStdout();
  auto e = router::BuildRouter(true);
  // Capture stops right after BuildRouter, because the route list is printed as routes are
  // registered, before any serving.
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Root counts three handlers in debug mode: the logger and recovery stages plus Root itself.
  EXPECT_NE(out.find("[AGENT-debug] GET    /                         --> "
                     "server::router::Root (3 handlers)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[AGENT-debug] CONNECT /                         --> "
                     "server::router::Root (3 handlers)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(e->mode(), engine::Mode::kDebug);
  // Routes after the gate carry one stage more: that is what protects them.
  for (const char* line : {
           "POST   /api/action/login         --> server::api::ActionLoginPOST (3 handlers)\n",
           "GET    /api/system/memory        --> server::api::SystemMemoryGET (4 handlers)\n",
           "POST   /api/file/basic/list/     --> server::api::FileBasicListPOST (4 handlers)\n",
           "GET    /fileserve/*filepath      --> server::api::FileBasicDownload (4 handlers)\n",
       })
    EXPECT_NE(out.find(std::string("[AGENT-debug] ") + line), std::string::npos) << line;
  // Comparing the first position of each route checks registration order, which is the access
  // rule.
  EXPECT_LT(out.find("/api/action/login"), out.find("/api/system/memory"));
  EXPECT_LT(out.find("/api/system/memory"), out.find("/fileserve/"));
  EXPECT_EQ(router::BuildRouter(false)->mode(), engine::Mode::kRelease);
}

}  // namespace
