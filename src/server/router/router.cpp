/*
 * Assembles the agent's engine. It picks the mode-specific base stages and registers "/" for nine
 * methods, then the public login route, then the login gate and the protected routes; NewRouter
 * runs the result.
 */
#include "server/router/router.hpp"

#include "server/api/action.hpp"
#include "server/api/file.hpp"
#include "server/api/network.hpp"
#include "server/api/system.hpp"
#include "server/middleware/is_login.hpp"

namespace router {

// Writes the status, the content type and the two-byte body {} in one call; router_test checks
// Content-Length 2.
boost::asio::awaitable<void> Root(engine::Context& ctx) {
  co_await ctx.Send(200, "application/json; charset=utf-8", "{}");
}

std::unique_ptr<engine::Engine> newReleaseRouter() {
  auto e = std::make_unique<engine::Engine>(engine::Mode::kRelease);
  // Release mode adds only the recovery stage, and router_test checks that it prints nothing on
  // stdout.
  e->Use(engine::Recovery(false));
  return e;
}

std::unique_ptr<engine::Engine> newDebugRouter() { return engine::Engine::Default(); }

std::unique_ptr<engine::Engine> newRouter(bool debug) {
  return debug ? newDebugRouter() : newReleaseRouter();
}

std::unique_ptr<engine::Engine> BuildRouter(bool debug) {
  auto e = newRouter(debug);
  // Registered before the gate, so "/" answers without login for every listed method.
  for (const char* method :
       {"GET", "POST", "PUT", "PATCH", "HEAD", "OPTIONS", "DELETE", "CONNECT", "TRACE"})
    e->Handle(method, "/", "server::router::Root", Root);
  // The order is the access rule: routes above the gate are public.
  e->Handle("POST", "/api/action/login", "server::api::ActionLoginPOST", api::ActionLoginPOST);
  // Everything registered below, and every unmatched request, passes the gate.
  e->Use(middleware::IsLogin());
  e->Handle("GET", "/api/system/memory", "server::api::SystemMemoryGET", api::SystemMemoryGET);
  e->Handle("GET", "/api/system/cpu", "server::api::SystemCpuGET", api::SystemCpuGET);
  e->Handle("GET", "/api/system/info", "server::api::SystemInfoGET", api::SystemInfoGET);
  e->Handle("GET", "/api/network/status", "server::api::NetworkStatusGET", api::NetworkStatusGET);
  e->Handle("GET", "/api/network/dhcp", "server::api::NetworkDhcpGET", api::NetworkDhcpGET);
  e->Handle("POST", "/api/file/basic/list/", "server::api::FileBasicListPOST",
            api::FileBasicListPOST);
  e->Handle("GET", "/fileserve/*filepath", "server::api::FileBasicDownload",
            api::FileBasicDownload);
  return e;
}

// Run blocks while serving, and the error it returns when the listener fails is passed straight
// back.
errors::Error NewRouter(bool debug, std::string address) {
  auto e = BuildRouter(debug);
  return e->Run(address);
}

}  // namespace router
