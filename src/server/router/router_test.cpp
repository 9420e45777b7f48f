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
  auto e = router::BuildRouter(false);
  auto port = e->Start("127.0.0.1:0");
  ASSERT_TRUE(port);
  EXPECT_EQ(engine::testing::Get(*port, "/").status, 200);
  EXPECT_EQ(Exchange(*port, BuildRequest("POST", "/")).status, 200);
  e->Stop();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(Router, DebugModeListsRootRoutesWithThreeStages) {
  ::testing::internal::CaptureStdout();
  auto e = router::BuildRouter(true);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[AGENT-debug] GET    /                         --> "
                     "server::router::Root (3 handlers)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[AGENT-debug] CONNECT /                         --> "
                     "server::router::Root (3 handlers)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(e->mode(), engine::Mode::kDebug);
  EXPECT_EQ(router::BuildRouter(false)->mode(), engine::Mode::kRelease);
}

}  // namespace
