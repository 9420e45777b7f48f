#include "config/flag.hpp"

#include <crypt.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "config/config.hpp"

namespace {

bool Verifies(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof(crypt_data));
  return out != nullptr && hash == out;
}

TEST(ParseFlag, HelpTextAndDefaults) {
  auto help = config::ParseFlag("/usr/sbin/agent", std::vector<std::string>{"--help"}, 80);
  ASSERT_FALSE(help);
  EXPECT_TRUE(help.error().help);
  EXPECT_EQ(help.error().text,
            "Usage:\n"
            "  agent [OPTIONS]\n"
            "\n"
            "Application Options:\n"
            "      --debug     debug model\n"
            "      --addr=     server addr (default: 0.0.0.0)\n"
            "  -p, --port=     server port (default: 9932)\n"
            "      --username= username\n"
            "      --password= password\n"
            "      --outenv    outenv\n"
            "\n"
            "Help Options:\n"
            "  -h, --help      Show this help message\n");

  auto f = config::ParseFlag("agent", std::vector<std::string>{"--outenv", "--debug"}, 80);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Addr, "0.0.0.0");
  EXPECT_EQ(f->Port, 9932);
  EXPECT_TRUE(f->Debug);
  EXPECT_TRUE(f->OutEnv);
  EXPECT_EQ(f->Username, "");
}

TEST(ServerAddr, FallsBackOnlyForEmptyHostAndZeroPort) {
  struct Case {
    std::string addr;
    std::int64_t port;
    std::string want;
  } cases[] = {
      {"", 0, "0.0.0.0:9932"},        {"127.0.0.1", 80, "127.0.0.1:80"},
      {"::1", 9932, "::1:9932"},      {"[::1]", 0, "[::1]:9932"},
      {"", -5, "0.0.0.0:-5"},         {"host", 70000, "host:70000"},
  };
  for (const Case& c : cases) {
    config::Flag f;
    f.Addr = c.addr;
    f.Port = c.port;
    EXPECT_EQ(f.ServerAddr(), c.want);
  }
}

// A scratch directory for shadow files, removed afterwards.
class ShadowDir {
 public:
  ShadowDir() {
    char tmpl[] = "/tmp/agent-shadow-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  ~ShadowDir() { std::filesystem::remove_all(dir_); }
  // A path holding content, or an unreadable one (a directory) without it.
  std::string Path(const std::optional<std::string>& content) const {
    if (!content) return dir_;
    const std::string path = dir_ + "/shadow";
    std::ofstream(path, std::ios::binary) << *content;
    return path;
  }

 private:
  std::string dir_;
};

struct Case {
  std::string name;
  std::string username, password;      // as given on the command line
  std::optional<std::string> shadow;   // nullopt: unreadable
  std::string want_user;
  std::string want_stored = {};        // a shadow field kept as it is
  std::string want_hash_of = {};       // the clear text a bcrypt hash must verify
  bool want_generated = false;         // a printed, generated password
  std::string want_error = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DefaultUserTest : public testing::TestWithParam<Case> {};

TEST_P(DefaultUserTest, SettlesTheAccount) {
  const Case& c = GetParam();
  ShadowDir dir;
  config::Flag f;
  f.Username = c.username;
  f.Password = c.password;
  testing::internal::CaptureStdout();
  auto r = f.DefaultUser(dir.Path(c.shadow));
  const std::string printed = testing::internal::GetCapturedStdout();

  if (!c.want_error.empty()) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.want_error);
    EXPECT_EQ(printed, "");
    return;
  }
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(f.Username, c.want_user);
  if (!c.want_stored.empty()) {
    EXPECT_EQ(f.Password, c.want_stored);
  }
  if (!c.want_hash_of.empty()) {
    EXPECT_TRUE(f.Password.starts_with("$2a$10$")) << f.Password;
    EXPECT_TRUE(Verifies(c.want_hash_of, f.Password));
  }
  if (!c.want_generated) {
    EXPECT_EQ(printed, "");
    return;
  }
  const std::string head = "random user:\n\tusername: " + c.want_user + "\n\tpassword: ";
  ASSERT_TRUE(printed.starts_with(head)) << printed;
  const std::string generated = printed.substr(head.size(), 32);
  EXPECT_EQ(printed.size(), head.size() + 33) << printed;
  EXPECT_EQ(generated.find_first_not_of("0123456789abcdef"), std::string::npos) << printed;
  EXPECT_TRUE(f.Password.starts_with("$2a$10$")) << f.Password;
  EXPECT_TRUE(Verifies(generated, f.Password));
}

const std::string kShadow =
    "\n"
    "no colon here\n"
    "root:$6$salt$Hash:19000:0:99999:7:::\n"
    "bob:$1$x$y:19000::::::\n";

INSTANTIATE_TEST_SUITE_P(
    Credentials, DefaultUserTest,
    testing::Values(
        // A user name on the command line: the shadow file is not consulted.
        Case{"PairTrimmed", " admin ", "\tpw\n", kShadow, "admin", "", "pw"},
        Case{"UnicodeSpaceTrimmed", "\xe3\x80\x80" "admin\xc2\xa0", "\xe2\x80\x83pw\xc2\x85",
             kShadow, "admin", "", "pw"},
        Case{"Password72Bytes", "admin", std::string(72, 'x'), kShadow, "admin", "",
             std::string(72, 'x')},
        Case{"Password73Bytes", "admin", std::string(73, 'x'), kShadow, "", "", "", false,
             "bcrypt: password length exceeds 72 bytes"},
        Case{"UserWithoutPassword", "admin", "", kShadow, "", "", "", false,
             "not found user.password"},
        Case{"UserWithBlankPassword", "admin", " \t ", kShadow, "", "", "", false,
             "not found user.password"},
        // No user name: the first account line of the shadow file.
        Case{"FirstAccountLineWins", "", "", kShadow, "root", "$6$salt$Hash"},
        Case{"BlankUserReadsShadow", " \t", "", kShadow, "root", "$6$salt$Hash"},
        Case{"ShadowBeatsPasswordWithoutUser", "", "p", kShadow, "root", "$6$salt$Hash"},
        Case{"ShadowFieldsKeptUntrimmed", "", "", " root : * \n", " root ", " * "},
        Case{"LockMarkerKept", "", "", "root:!:19000::::::\n", "root", "!"},
        Case{"LastLineWithoutLineFeed", "", "", "\nroot:x", "root", "x"},
        Case{"EmptyHashGenerates", "", "p", "root::19000::::::\n", "root", "", "", true},
        // No account: admin with --password, else a generated one.
        Case{"NoAccountLine", "", "", "\n\nnope\n", "admin", "", "", true},
        Case{"UnreadableGenerates", "", "", std::nullopt, "admin", "", "", true},
        Case{"UnreadableWithPassword", "", " p ", std::nullopt, "admin", "", "p"}),
    [](const auto& i) { return i.param.name; });

TEST(Open, ReturnsTheParserMessageAndNoConfig) {
  testing::internal::CaptureStderr();
  auto conf = config::Open(std::vector<std::string>{"agent", "--Port", "80"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown flag `Port'\n");
  ASSERT_FALSE(conf);
  EXPECT_EQ(conf.error().message, "unknown flag `Port'");

  auto ok = config::Open(std::vector<std::string>{"agent", "--username", "u", "--password", "p",
                                                  "-p", "80", "--addr", "[::1]"});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->ServerAddr(), "[::1]:80");
  EXPECT_TRUE(Verifies("p", ok->Password));
}

}  // namespace
