/*
 * Checks how Extension splits file names and how TypeByExtension combines the built-in table, the
 * lower-case retry and the host databases.
 */
#include "pkg/fileserver/mime.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace fileserver {
namespace {

TEST(ExtensionTest, FromLastDot) {
  EXPECT_EQ(Extension("a.tar.gz"), ".gz");
  EXPECT_EQ(Extension("photo.JPG"), ".JPG");
  EXPECT_EQ(Extension(".bashrc"), ".bashrc");
  EXPECT_EQ(Extension("trailing."), ".");
  EXPECT_EQ(Extension("README"), "");
}

TEST(TypeByExtensionTest, BuiltinTableWinsAndCaseFallsBack) {
  EXPECT_EQ(TypeByExtension(".jpg"), "image/jpeg");
  // ".JPG" is not a key itself; it is found on the lower-case retry.
  EXPECT_EQ(TypeByExtension(".JPG"), "image/jpeg");
  EXPECT_EQ(TypeByExtension(".Html"), "text/html; charset=utf-8");
  // Host databases often say application/xml or text/javascript without a
  // charset; the built-in table decides.
  EXPECT_EQ(TypeByExtension(".xml"), "text/xml; charset=utf-8");
  EXPECT_EQ(TypeByExtension(".js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(TypeByExtension(".wasm"), "application/wasm");
  EXPECT_EQ(TypeByExtension(""), "");
  // A lone dot is never a key, since Add refuses keys under two bytes and the built-in list has
  // none.
  EXPECT_EQ(TypeByExtension("."), "");
  EXPECT_EQ(TypeByExtension(".no-such-extension-here"), "");
}

TEST(TypeByExtensionTest, HostDatabaseTextGetsCharset) {
  // ".txt" is not built in, so this test depends on the host file and skips without it.
  if (access("/etc/mime.types", R_OK) != 0) GTEST_SKIP() << "no /etc/mime.types on this host";
  EXPECT_EQ(TypeByExtension(".txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(TypeByExtension(".TXT"), "text/plain; charset=utf-8");
}

}  // namespace
}  // namespace fileserver
