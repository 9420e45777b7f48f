/*
 * Checks pass::Verify against a tab-separated fixture, with one parameterized known-answer test
 * per row and a guard that the fixture holds more than ten rows.
 */
#include "pkg/pass/pass.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// One row of testdata/verify_cases.tsv.
struct Case {
  std::string name;
  bool match = false;
  std::string password;
  std::string stored;
};

// Turns a doubled backslash into one and \xNN into the byte with hex value NN, so "a\x41" gives
// "aA"; any other backslash is kept as it stands.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::ifstream in(PASS_TESTDATA "/verify_cases.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    // Splits at every tab, so empty fields survive and a line with a stray tab fails the
    // four-field check below.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    f.push_back(line.substr(start));
    if (f.size() != 4) {
      ADD_FAILURE() << "bad fixture line: " << line;
      continue;
    }
    // Columns are expectation, name, password and stored hash; a row expects a match only when its
    // first column is exactly "ok".
    cases.push_back({f[1], f[0] == "ok", Unescape(f[2]), Unescape(f[3])});
  }
  return cases;
}

class VerifyTest : public testing::TestWithParam<Case> {};

TEST_P(VerifyTest, KnownAnswer) {
  const Case& c = GetParam();
  EXPECT_EQ(pass::Verify(c.password, c.stored).has_value(), c.match);
}

// Each row's name becomes the test name, so names must be unique and usable as gtest test names.
INSTANTIATE_TEST_SUITE_P(Fixture, VerifyTest, testing::ValuesIn(LoadCases()),
                         [](const auto& i) { return i.param.name; });

TEST(VerifyFixture, IsNotEmpty) { EXPECT_GT(LoadCases().size(), 10u); }

}  // namespace
