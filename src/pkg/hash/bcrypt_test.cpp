/*
 * Checks Bcrypt::Encode by hashing again through crypt_rn directly. Passing a stored hash back as
 * the setting reuses its salt and cost, so the same password must reproduce the hash and a
 * different one must not.
 */
#include "pkg/hash/bcrypt.hpp"

#include <crypt.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::string Crypt(const std::string& password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  return out != nullptr ? out : "";
}

TEST(Bcrypt, Writes2aCost10WithFreshSaltThatVerifies) {
  const hash::Bcrypt b;
  auto h1 = b.Encode("pw");
  auto h2 = b.Encode("pw");
  ASSERT_TRUE(h1) << h1.error().message;
  ASSERT_TRUE(h2) << h2.error().message;
  EXPECT_EQ(h1->size(), 60u);
  EXPECT_TRUE(h1->starts_with("$2a$10$")) << *h1;
  EXPECT_NE(*h1, *h2);  // a new salt each time
  EXPECT_EQ(Crypt("pw", *h1), *h1);
  EXPECT_NE(Crypt("pX", *h1), *h1);
}

// Seventy-two bytes is the largest accepted length and still verifies. One byte more fails with
// the length message before any hashing.
TEST(Bcrypt, Accepts72BytesAndRefuses73) {
  const hash::Bcrypt b;
  auto ok = b.Encode(std::string(72, 'a'));
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(Crypt(std::string(72, 'a'), *ok), *ok);
  auto too_long = b.Encode(std::string(73, 'a'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "bcrypt: password length exceeds 72 bytes");
}

}  // namespace
