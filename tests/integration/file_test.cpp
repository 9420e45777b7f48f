/*
 * Checks the agent's file listing and download routes against a temporary directory that holds one
 * ten-byte file named "a b.txt", using one agent and one login shared by the suite. SetUpTestSuite
 * creates the directory, the file, the agent and the cookie in that order; a pointer stays null
 * when its step fails, and SetUp turns any null into a failed test. Each test first shows that the
 * route refuses a request without the cookie, then repeats the request with LoggedIn headers.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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

// One agent and one fixture directory for the suite, logged in once.
class FileRoutesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/file_routes_test.XXXXXX";
    // mkdtemp fills in the X's in place; on failure dir_ stays null and SetUp fails every test.
    if (mkdtemp(tmpl)) dir_ = new std::string(tmpl);
    std::ofstream(std::string(tmpl) + "/a b.txt") << "0123456789";
    agent_ = AgentProcess::Serve().release();
    const std::string cookie = agent_->LoginCookie();
    // An empty result means the login failed; cookie_ then stays null so SetUp can report it.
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
    ASSERT_TRUE(agent_->listening()) << agent_->Stderr();
    ASSERT_NE(cookie_, nullptr) << "login failed";
  }

  // Appends the suite's cookie to any extra headers, such as a Range.
  static Headers LoggedIn(Headers more = {}) {
    more.emplace_back("Cookie", *cookie_);
    return more;
  }

  static inline AgentProcess* agent_ = nullptr;
  static inline std::string* dir_ = nullptr;
  static inline std::string* cookie_ = nullptr;
};

TEST_F(FileRoutesTest, ListingBehindTheGate) {
  const std::string body = "{\"path\":\"" + *dir_ + "\"}";
  EXPECT_EQ(Post(agent_->port(), "/api/file/basic/list/", body).body, kRefused);

  const Response r = Post(agent_->port(), "/api/file/basic/list/", body, LoggedIn());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_TRUE(r.body.starts_with(R"({"result":{"entries":[{"fileType":"file","iconType":"other","mode":)"))
      << r.body;
  // The size comes back as a JSON string, and rootPath holds the directory joined with the file
  // name.
  EXPECT_NE(r.body.find(R"("name":"a b.txt","rootPath":")" + *dir_ + R"(/a b.txt","size":"10"}]}})"),
            std::string::npos)
      << r.body;

  const Response missing =
      Post(agent_->port(), "/api/file/basic/list/", R"({"path":"/no/such/dir"})", LoggedIn());
  EXPECT_EQ(missing.body, R"({"error":"open /no/such/dir: no such file or directory","success":-1})");

  // Without the trailing slash: a redirect that keeps the method, before any gate.
  const Response redirect = Post(agent_->port(), "/api/file/basic/list", body);
  // This redirect happens before the gate, so the request needs no cookie.
  EXPECT_EQ(redirect.status, 307);
  EXPECT_EQ(redirect.Header("Location"), "/api/file/basic/list/");
}

TEST_F(FileRoutesTest, DownloadBehindTheGate) {
  // The space in the file name is percent-encoded in the URL, and the directory path follows
  // /fileserve unchanged.
  const std::string target = "/fileserve" + *dir_ + "/a%20b.txt";
  EXPECT_EQ(Get(agent_->port(), target).body, kRefused);

  const Response whole = Get(agent_->port(), target, LoggedIn());
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, "0123456789");
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");

  // A suffix range of the last 3 bytes of a 10-byte file starts at 10 - 3 = 7 and ends at 9.
  const Response part = Get(agent_->port(), target, LoggedIn({{"Range", "bytes=-3"}}));
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.Header("Content-Range"), "bytes 7-9/10");
  EXPECT_EQ(part.body, "789");

  const Response dir = Get(agent_->port(), "/fileserve" + *dir_, LoggedIn());
  // A directory without the trailing slash is redirected; with the slash it gets an HTML listing
  // whose link is percent-encoded.
  EXPECT_EQ(dir.status, 301);
  const Response page = Get(agent_->port(), "/fileserve" + *dir_ + "/", LoggedIn());
  EXPECT_EQ(page.body, "<pre>\n<a href=\"a%20b.txt\">a b.txt</a>\n</pre>\n");

  EXPECT_EQ(Get(agent_->port(), "/fileserve", LoggedIn()).Header("Location"), "/fileserve/");
}

}  // namespace
