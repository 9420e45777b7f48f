#include "global/global.hpp"

#include <gtest/gtest.h>

TEST(Global, LoginIDAndSigningKeyAreSeparateFreshUUIDs) {
  for (const std::string& u : {global::LoginID, global::Signer.key}) {
    ASSERT_EQ(u.size(), 32u);
    EXPECT_EQ(u.find_first_not_of("0123456789abcdef"), std::string::npos) << u;
    EXPECT_EQ(u[12], '4') << u;
  }
  EXPECT_NE(global::LoginID, global::Signer.key);
  EXPECT_EQ(global::Signer.exp, 2592000);

  jwt::Claims c = global::Signer.Decode(global::Signer.Encode(global::LoginID, "", ""));
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.id, global::LoginID);
}
