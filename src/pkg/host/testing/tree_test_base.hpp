// A test fixture for the host readers and the back-ends built on them: a
// temporary root directory filled from a map of relative path -> contents.
// A value of kDirectory makes a directory, which file reads fail on.
//
//   class MemoryTest : public host::testing::TreeTest {};
//   TEST_F(MemoryTest, X) { Make({{"proc/meminfo", "MemTotal: 10 kB\n"}}); Read(root()); }
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace host::testing {

inline constexpr const char* kDirectory = "<dir>";
using Tree = std::map<std::string, std::string>;

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/host_tree_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void Make(const Tree& tree) {
    for (const auto& [rel, contents] : tree) {
      const std::filesystem::path p = root_ / rel;
      if (contents == kDirectory) {
        std::filesystem::create_directories(p);
      } else {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << contents;
      }
    }
  }
  std::string root() const { return root_.string(); }

  std::filesystem::path root_;
};

}  // namespace host::testing
