/*
 * Hashes a password with bcrypt. Sixteen random bytes become a "$2a$" setting at cost kCost
 * through crypt_gensalt_rn, and crypt_rn then hashes with a freshly allocated crypt_data work
 * area. The clear-text copy and the work area are wiped before any result is returned. A result of
 * any length other than 60 characters is treated as a failure, reported as EINVAL.
 */
#include "pkg/hash/bcrypt.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <array>
#include <cerrno>
#include <memory>

#include "pkg/id/id.hpp"

namespace hash {

errors::Result<std::string> Bcrypt::Encode(std::string_view password) const {
  if (password.size() > kMaxPassword) return errors::Fail("bcrypt: password length exceeds 72 bytes");

  std::array<unsigned char, 16> salt;
  if (auto r = id::ReadRandom(salt); !r) return std::unexpected(std::move(r).error());
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting;
  if (crypt_gensalt_rn("$2a$", kCost, reinterpret_cast<const char*>(salt.data()),
                       static_cast<int>(salt.size()), setting.data(),
                       static_cast<int>(setting.size())) == nullptr) {
    return errors::Fail("bcrypt: " + errors::ErrnoText(errno));
  }

  // crypt_rn wants a C string; the copy and the work area are wiped so that
  // no clear-text password lingers in freed memory.
  std::string phrase(password);
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(phrase.c_str(), setting.data(), data.get(), sizeof(crypt_data));
  // errno is saved at once because the copy and the wipes that follow may change it before the
  // error is reported.
  const int err = errno;
  std::string result = out != nullptr ? std::string(out) : std::string();
  OPENSSL_cleanse(phrase.data(), phrase.size());
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  if (out == nullptr || result.size() != 60) {
    return errors::Fail("bcrypt: " + errors::ErrnoText(out == nullptr ? err : EINVAL));
  }
  return result;
}

}  // namespace hash
