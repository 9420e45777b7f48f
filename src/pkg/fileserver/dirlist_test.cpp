/*
 * Tests the listing HTML byte for byte, using names that need percent-escaping, HTML escaping or
 * the "./" guard. Tests ReadDir against a fresh temporary directory holding files, a subdirectory
 * and a symlink.
 */
#include "pkg/fileserver/dirlist.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fileserver {
namespace {

TEST(ListingHtmlTest, EscapesNamesAndReferences) {
  const std::vector<DirEntry> entries = {
      {"a b", true},
      {"c:d", false},
      {"e:f", true},
      {"q?\"'<>#%.txt", false},
      {"x&y.txt", false},
      {"\xff\xfe", false},
      {"~$+,;=@-_.", false},
  };
  // href uses EscapePath while the text uses HtmlEscape, so '&' stays raw in the reference but
  // becomes &amp; in the text, and '#' and '%' work the other way round.
  EXPECT_EQ(ListingHtml(entries),
            "<pre>\n"
            "<a href=\"a%20b/\">a b/</a>\n"
            "<a href=\"./c:d\">c:d</a>\n"
            "<a href=\"./e:f/\">e:f/</a>\n"
            "<a href=\"q%3F%22%27%3C%3E%23%25.txt\">q?&#34;&#39;&lt;&gt;#%.txt</a>\n"
            "<a href=\"x&y.txt\">x&amp;y.txt</a>\n"
            "<a href=\"%FF%FE\">\xff\xfe</a>\n"
            "<a href=\"~$+,;=@-_.\">~$+,;=@-_.</a>\n"
            "</pre>\n");
  EXPECT_EQ(ListingHtml({}), "<pre>\n</pre>\n");
}

class ReadDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so tmpl must be a writable array.
    char tmpl[] = "/tmp/readdir_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // remove_all deletes the whole tree after each test, symlink included.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_F(ReadDirTest, SortsByBytesAndTellsDirectoriesFromLinks) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_ + "/alpha");
  std::ofstream(dir_ + "/Zeta") << "z";
  std::ofstream(dir_ + "/.hidden") << "h";
  std::ofstream(dir_ + "/\xc3\xa9t\xc3\xa9") << "e";
  fs::create_directory_symlink("alpha", dir_ + "/link-to-dir");

  const int fd = open(dir_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto entries = ReadDir(fd, dir_);
  close(fd);
  ASSERT_TRUE(entries) << entries.error().message;
  std::vector<std::pair<std::string, bool>> got;
  for (const DirEntry& e : *entries) got.emplace_back(e.name, e.is_dir);
  // Byte order puts ".hidden" and "Zeta" before "alpha". The symlink to alpha reports false
  // because the entry itself is a link.
  const std::vector<std::pair<std::string, bool>> want = {
      {".hidden", false}, {"Zeta", false}, {"alpha", true},
      {"link-to-dir", false}, {"\xc3\xa9t\xc3\xa9", false}};
  EXPECT_EQ(got, want);
}

TEST_F(ReadDirTest, RegularFileIsNoDirectory) {
  const std::string file = dir_ + "/plain";
  std::ofstream(file) << "x";
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The path argument only feeds the message, so any text shows up in it as given.
  auto entries = ReadDir(fd, "the/path");
  close(fd);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().message, "readdirent the/path: not a directory");
}

}  // namespace
}  // namespace fileserver
