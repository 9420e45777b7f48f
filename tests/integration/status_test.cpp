/*
 * Checks the agent's system and network status routes using one agent and one login shared by the
 * suite. The agent runs with a PATH whose first directory holds a shell script named arp. Each
 * test rewrites the files that script reads to choose its output and exit status, then calls the
 * route. Live host values are matched by shape with regular expressions, while the arp-backed
 * route is compared exactly.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "pkg/engine/testing/http_client.hpp"
#include "tests/integration/agent_process.hpp"

namespace {

using engine::testing::Get;
using engine::testing::Headers;
using engine::testing::Post;
using engine::testing::Response;
using integration::AgentProcess;

constexpr std::string_view kRefused = R"({"error":"请先登录","success":-1001})";

// One agent for the suite, with a scripted "arp" first on its PATH: the script
// prints dir/arp.out and exits with the status in dir/arp.status.
class StatusRoutesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/status_routes_test.XXXXXX";
    // Without a directory nothing else is set up, and SetUp then fails each test on the null dir_.
    if (!mkdtemp(tmpl)) return;
    dir_ = new std::string(tmpl);
    std::filesystem::create_directory(*dir_ + "/bin");
    // The script reads its output and status files on every run, so Arp can change its behaviour
    // while the agent keeps running.
    std::ofstream(*dir_ + "/bin/arp") << "#!/bin/sh\n"
                                      << "cat '" << *dir_ << "/arp.out'\n"
                                      << "exit $(cat '" << *dir_ << "/arp.status')\n";
    // The script must be executable to be found; ClientsFromArp removes this bit to trigger the
    // lookup failure.
    chmod((*dir_ + "/bin/arp").c_str(), 0755);
    // Creates both files, with empty output and status 0, before the agent can run the script.
    Arp("", 0);
    // The env entry replaces PATH for the agent only, putting the scripted arp ahead of the system
    // one.
    agent_ = AgentProcess::Serve({}, {"PATH=" + *dir_ + "/bin:/usr/bin:/bin"}).release();
    const std::string cookie = agent_->LoginCookie();
    if (!cookie.empty()) cookie_ = new std::string(cookie);
  }
  static void TearDownTestSuite() {
    delete agent_;
    if (dir_) std::filesystem::remove_all(*dir_);
    delete dir_;
    delete cookie_;
  }
  void SetUp() override {
    ASSERT_NE(dir_, nullptr);
    ASSERT_NE(agent_, nullptr);
    ASSERT_TRUE(agent_->listening()) << agent_->Stderr();
    ASSERT_NE(cookie_, nullptr) << "login failed";
  }

  // Each call truncates and rewrites both files, so only the latest output and status apply.
  static void Arp(const std::string& output, int status) {
    std::ofstream(*dir_ + "/arp.out") << output;
    std::ofstream(*dir_ + "/arp.status") << status << "\n";
  }
  static Response LoggedInGet(const std::string& route) {
    return Get(agent_->port(), route, Headers{{"Cookie", *cookie_}});
  }

  static inline AgentProcess* agent_ = nullptr;
  static inline std::string* dir_ = nullptr;
  static inline std::string* cookie_ = nullptr;
};

TEST_F(StatusRoutesTest, AllBehindTheGate) {
  for (const char* route : {"/api/system/memory", "/api/system/cpu", "/api/system/info",
                            "/api/network/status", "/api/network/dhcp"}) {
    const Response r = Get(agent_->port(), route);
    EXPECT_EQ(r.status, 200) << route;
    // Every status route gives the gate's refusal body without the cookie.
    EXPECT_EQ(r.body, kRefused) << route;
  }
}

// Live values differ from host to host: the shape of each answer is fixed.
TEST_F(StatusRoutesTest, LiveSystemValues) {
  Response r = LoggedInGet("/api/system/memory");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  // Memory usage, when present, is a value from 1 to 99; the result may also be an empty object.
  EXPECT_TRUE(std::regex_match(r.body, std::regex(R"(\{"result":\{("usage":[1-9][0-9]?)?\}\})")))
      << r.body;

  r = LoggedInGet("/api/system/cpu");
  // The CPU route may instead answer with a count of warnings as its error.
  EXPECT_TRUE(std::regex_match(
      r.body,
      std::regex(R"(\{"result":\{("temperature":-?[1-9][0-9]*,?)?("usage":[1-9][0-9]*)?\}\})"
                 R"(|\{"error":"Number of warnings: [1-9][0-9]*","success":-1\})")))
      << r.body;

  r = LoggedInGet("/api/system/info");
  EXPECT_TRUE(std::regex_match(
      r.body,
      std::regex(R"(\{"result":\{"arch":"[^"]+","date":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d",)"
                 R"("hostname":"[^"]+","kernelVersion":"[^"]+","os":"linux",.*"uptime":\d+\}\})")))
      << r.body;

  r = LoggedInGet("/api/network/status");
  EXPECT_TRUE(std::regex_match(
      r.body, std::regex(R"(\{"result":\{("defaultInterface":"[^"]+",)?"dnsList":null,)"
                         R"("gateway":"\d+\.\d+\.\d+\.\d+",.*"networkInfo":"success"\}\})"
                         R"(|\{"error":"[^"]+","success":-1\})")))
      << r.body;
}

TEST_F(StatusRoutesTest, ClientsFromArp) {
  Arp("? (192.168.1.23) at 0a:1b:2c:3d:4e:5f [ether]  on br0\n"
      "nas (192.168.1.5) at <incomplete>  on br0\n",
      0);
  Response r = LoggedInGet("/api/network/dhcp");
  EXPECT_EQ(r.status, 200);
  // Each arp line gives its first word as hostname, the address with its parentheses, and the word
  // after "at" as macAddr; the angle brackets come out JSON-escaped.
  EXPECT_EQ(
      r.body,
      R"j({"result":[{"hostname":"?","ipAddr":"(192.168.1.23)","macAddr":"0a:1b:2c:3d:4e:5f"},)j"
      R"j({"hostname":"nas","ipAddr":"(192.168.1.5)","macAddr":"\u003cincomplete\u003e"}]})j");

  Arp("", 0);
  // Empty output gives an empty array rather than null.
  EXPECT_EQ(LoggedInGet("/api/network/dhcp").body, R"({"result":[]})");

  // A failing command's output is never shown.
  Arp("? (192.168.1.23) at 0a:1b:2c:3d:4e:5f [ether] on br0\n", 1);
  // A non-zero exit gives the status as the error, even when the script printed lines.
  EXPECT_EQ(LoggedInGet("/api/network/dhcp").body, R"({"error":"exit status 1","success":-1})");

  // Without the execute bit the PATH lookup finds no arp at all; the bit is restored right after
  // the request, before the assertion.
  chmod((*dir_ + "/bin/arp").c_str(), 0644);
  r = LoggedInGet("/api/network/dhcp");
  chmod((*dir_ + "/bin/arp").c_str(), 0755);
  EXPECT_EQ(r.body,
            R"({"error":"exec: \"arp\": executable file not found in $PATH","success":-1})");
}

}  // namespace
