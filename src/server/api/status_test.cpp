/*
 * Parameterised tests for the five status routes. One engine serves the real handlers for the
 * whole suite, and each case installs a fresh FakeApp as global::App, adjusts it through its setup
 * function and checks the exact JSON body. The handlers read global::App on every request, so
 * swapping it before each Get is enough to change the answer, and the cases share that one global.
 */
#include "server/api/network.hpp"
#include "server/api/system.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "global/global.hpp"
#include "pkg/engine/engine.hpp"
#include "pkg/engine/testing/http_client.hpp"

namespace api {
namespace {

// A back-end whose every answer is set by the test.
struct FakeApp : app::Apper {
  // Each result starts as a success holding an empty value. A setup that does nothing therefore
  // yields the zero answer, and a setup makes a failure by assigning std::unexpected.
  errors::Result<std::vector<models::NetworkDhcp>> dhcp = std::vector<models::NetworkDhcp>{};
  errors::Result<models::NetworkStatus> status = models::NetworkStatus{};
  errors::Result<models::SystemCPU> cpu = models::SystemCPU{};
  errors::Result<models::SystemInfo> info = models::SystemInfo{};
  errors::Result<models::SystemMemory> memory = models::SystemMemory{};

  // Each override hands back the stored result as it stands when called, which is after setup has
  // run.
  app::Task<std::vector<models::NetworkDhcp>> GetNetworkDhcp() const override { co_return dhcp; }
  app::Task<models::NetworkStatus> GetNetworkStatus() const override { co_return status; }
  app::Task<models::SystemCPU> GetSystemCpu() const override { co_return cpu; }
  app::Task<models::SystemInfo> GetSystemInfo() const override { co_return info; }
  app::Task<models::SystemMemory> GetSystemMemory() const override { co_return memory; }
  app::Task<void> Reboot() const override { co_return errors::Result<void>{}; }
};

// One route check: setup adjusts the fake before the request, want_body is the exact expected
// text, and name becomes the test's suffix.
struct Case {
  const char* name;
  const char* route;
  void (*setup)(FakeApp&);
  std::string want_body;
};

class StatusRoutesTest : public ::testing::TestWithParam<Case> {
 protected:
  // Built and started once per suite rather than per test, so every case reuses the same port.
  static void SetUpTestSuite() {
    engine_ = std::make_unique<engine::Engine>(engine::Mode::kRelease);
    engine_->Handle("GET", "/api/system/memory", "server::api::SystemMemoryGET", SystemMemoryGET);
    engine_->Handle("GET", "/api/system/cpu", "server::api::SystemCpuGET", SystemCpuGET);
    engine_->Handle("GET", "/api/system/info", "server::api::SystemInfoGET", SystemInfoGET);
    engine_->Handle("GET", "/api/network/status", "server::api::NetworkStatusGET",
                    NetworkStatusGET);
    engine_->Handle("GET", "/api/network/dhcp", "server::api::NetworkDhcpGET", NetworkDhcpGET);
    errors::Result<std::uint16_t> port = engine_->Start("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
  }
  // Stops the engine before dropping it, then clears global::App so the last case's fake does not
  // outlive the suite.
  static void TearDownTestSuite() {
    engine_->Stop();
    engine_.reset();
    global::App.reset();
  }

  static inline std::unique_ptr<engine::Engine> engine_;
  static inline std::uint16_t port_ = 0;
};

TEST_P(StatusRoutesTest, Answer) {
  // The fake is moved into global::App only after setup, so the handler never sees a
  // half-configured back-end.
  auto fake = std::make_unique<FakeApp>();
  GetParam().setup(*fake);
  global::App = std::move(fake);
  engine::testing::Response r = engine::testing::Get(port_, GetParam().route);
  EXPECT_EQ(r.status, 200);
  // Success and error cases alike must carry status 200 and the JSON content type.
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.body, GetParam().want_body);
}

// Builds an error with the given message for std::unexpected in the setups.
errors::Error Err(const char* text) { return errors::Error{text}; }

INSTANTIATE_TEST_SUITE_P(
    Routes, StatusRoutesTest,
    ::testing::Values(
        Case{"Memory", "/api/system/memory", [](FakeApp& f) { f.memory->Usage = 37; },
             R"({"result":{"usage":37}})"},
        // Zero values are left out, down to an empty result object.
        Case{"MemoryZero", "/api/system/memory", [](FakeApp&) {}, R"({"result":{}})"},
        Case{"Cpu", "/api/system/cpu",
             [](FakeApp& f) {
               f.cpu->Temperature = 52;
               f.cpu->Usage = 12;
             },
             R"({"result":{"temperature":52,"usage":12}})"},
        Case{"CpuWarnings", "/api/system/cpu",
             [](FakeApp& f) { f.cpu = std::unexpected(Err("Number of warnings: 1")); },
             R"({"error":"Number of warnings: 1","success":-1})"},
        Case{"Info", "/api/system/info",
             [](FakeApp& f) {
               f.info->Arch = "armv7l";
               f.info->Date = "2024-05-01 08:30:00";
               f.info->Hostname = "router";
               f.info->KernelVersion = "4.1.52";
               f.info->Os = "linux";
               f.info->Uptime = 3600;
             },
             R"({"result":{"arch":"armv7l","date":"2024-05-01 08:30:00","hostname":"router",)"
             R"("kernelVersion":"4.1.52","os":"linux","uptime":3600}})"},
        Case{
            "InfoError", "/api/system/info",
            [](FakeApp& f) {
              f.info = std::unexpected(Err("open /proc/sys/kernel/hostname: <gone> & lost"));
            },
            R"({"error":"open /proc/sys/kernel/hostname: \u003cgone\u003e \u0026 lost","success":-1})"},
        // "dnsList" is never left out: null without a list.
        Case{
            "Status", "/api/network/status",
            [](FakeApp& f) {
              // The expected text lists all seven keys in alphabetical order, DnsList included
              // although it is never set.
              f.status->DefaultInterface = "eth0";
              f.status->Gateway = "192.168.1.1";
              f.status->IPV4 = "10.0.0.2";
              f.status->IPV6 = "fd00::2";
              f.status->MacAddr = "0a:1b:2c:3d:4e:5f";
              f.status->NetworkInfo = "success";
            },
            R"({"result":{"defaultInterface":"eth0","dnsList":null,"gateway":"192.168.1.1",)"
            R"("ipv4":"10.0.0.2","ipv6":"fd00::2","macAddr":"0a:1b:2c:3d:4e:5f","networkInfo":"success"}})"},
        Case{"StatusNoGateway", "/api/network/status",
             [](FakeApp& f) {
               f.status = std::unexpected(Err("interface with default destination not found"));
             },
             R"({"error":"interface with default destination not found","success":-1})"},
        // No client is an empty array, never null or missing.
        Case{"DhcpEmpty", "/api/network/dhcp", [](FakeApp&) {}, R"({"result":[]})"},
        Case{
            "Dhcp", "/api/network/dhcp",
            [](FakeApp& f) {
              // The first entry keeps the back-end's raw strings, parentheses included, and the
              // handler passes them through untouched.
              f.dhcp->push_back(
                  {.Hostname = "?", .IPAddr = "(192.168.1.23)", .MacAddr = "0a:1b:2c:3d:4e:5f"});
              // An empty IPAddr is dropped from the second object, while the list itself stays
              // present.
              f.dhcp->push_back({.Hostname = "nas", .IPAddr = "", .MacAddr = "at"});
            },
            R"j({"result":[{"hostname":"?","ipAddr":"(192.168.1.23)","macAddr":"0a:1b:2c:3d:4e:5f"},)j"
            R"j({"hostname":"nas","macAddr":"at"}]})j"},
        Case{"DhcpArpMissing", "/api/network/dhcp",
             [](FakeApp& f) {
               // The quotes inside the message come back escaped as \" in the error text.
               f.dhcp = std::unexpected(Err("exec: \"arp\": executable file not found in $PATH"));
             },
             R"({"error":"exec: \"arp\": executable file not found in $PATH","success":-1})"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace api
