// bcrypt password hashing for the administrator account: cost 10, a salt of
// 16 bytes from getrandom(2), the 60-character "$2a$10$..." modular-crypt text
// that the password verifier reads back.
//
//   auto hash = hash::Bcrypt{}.Encode("secret");
//   if (!hash) return std::unexpected(std::move(hash).error());
#pragma once

#include <string>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace hash {

class Bcrypt {
 public:
  static constexpr int kCost = 10;
  // bcrypt reads no further than 72 bytes; longer passwords are refused
  // rather than silently cut.
  static constexpr std::size_t kMaxPassword = 72;

  // Fails with "bcrypt: password length exceeds 72 bytes", or with the text of
  // a failing random source or hashing call.
  errors::Result<std::string> Encode(std::string_view password) const;
};

}  // namespace hash
