#include "pkg/pass/pass.hpp"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pass {
namespace {

constexpr char kCryptAlphabet[] =
    "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::unexpected<errors::Error> Mismatch() { return errors::Fail("password does not match"); }

// Equal texts match; the length may leak, the bytes do not.
errors::Result<void> Compare(std::string_view computed, std::string_view stored) {
  if (computed.size() != stored.size() ||
      CRYPTO_memcmp(computed.data(), stored.data(), stored.size()) != 0) {
    return Mismatch();
  }
  return {};
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The stored text split at '$' into at most four fields, the last keeping any
// further '$'. Fewer than three fields (empty, id, salt) is unusable.
struct Fields {
  std::string_view id, third, fourth;
  bool has_fourth = false;
};

std::optional<Fields> Split(std::string_view stored) {
  std::size_t a = stored.find('$');
  if (a == std::string_view::npos) return std::nullopt;
  std::size_t b = stored.find('$', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  Fields f;
  f.id = stored.substr(a + 1, b - a - 1);
  std::size_t c = stored.find('$', b + 1);
  if (c == std::string_view::npos) {
    f.third = stored.substr(b + 1);
  } else {
    f.third = stored.substr(b + 1, c - b - 1);
    f.fourth = stored.substr(c + 1);
    f.has_fourth = true;
  }
  return f;
}

// libxcrypt reads the passphrase as a C string; a password holding a NUL
// byte would be cut short there and could match the hash of its prefix, so
// such passwords never match a hash computed by libxcrypt.
errors::Result<std::string> CryptRn(std::string_view password, const std::string& setting) {
  if (password.find('\0') != std::string_view::npos) return Mismatch();
  std::string phrase(password);
  auto data = std::make_unique<crypt_data>();
  // crypt_rn, not crypt(): thread-safe, and NULL (not a "*0" text) on failure.
  const char* out = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  if (out == nullptr || out[0] == '*') return errors::Fail("crypt failed");
  return std::string(out);
}

// ---- MD5-crypt and APR1 ----------------------------------------------------

class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) { Reset(); }
  ~Md5() { EVP_MD_CTX_free(ctx_); }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Reset() { EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr); }
  void Update(std::string_view s) { EVP_DigestUpdate(ctx_, s.data(), s.size()); }
  void Update(const unsigned char* p, std::size_t n) { EVP_DigestUpdate(ctx_, p, n); }
  void Final(unsigned char out[16]) { EVP_DigestFinal_ex(ctx_, out, nullptr); }

 private:
  EVP_MD_CTX* ctx_;
};

void AppendCrypt64(std::string& out, std::uint32_t v, int digits) {
  for (int i = 0; i < digits; ++i) {
    out += kCryptAlphabet[v & 63];
    v >>= 6;
  }
}

// The MD5-based crypt of FreeBSD; APR1 is the same with "$apr1$" as magic.
std::string Md5Crypt(std::string_view password, std::string_view magic, std::string_view salt) {
  unsigned char fin[16];
  Md5 alt;
  alt.Update(password);
  alt.Update(salt);
  alt.Update(password);
  alt.Final(fin);

  Md5 ctx;
  ctx.Update(password);
  ctx.Update(magic);
  ctx.Update(salt);
  for (std::size_t n = password.size(); n > 0; n -= std::min<std::size_t>(n, 16)) {
    ctx.Update(fin, std::min<std::size_t>(n, 16));
  }
  // The original reads the first password byte here, or the C string's NUL
  // when the password is empty.
  const unsigned char zero = 0;
  const unsigned char first = password.empty() ? 0 : static_cast<unsigned char>(password[0]);
  for (std::size_t i = password.size(); i != 0; i >>= 1) {
    ctx.Update((i & 1) ? &zero : &first, 1);
  }
  ctx.Final(fin);

  for (int i = 0; i < 1000; ++i) {
    ctx.Reset();
    if (i & 1) {
      ctx.Update(password);
    } else {
      ctx.Update(fin, 16);
    }
    if (i % 3) ctx.Update(salt);
    if (i % 7) ctx.Update(password);
    if (i & 1) {
      ctx.Update(fin, 16);
    } else {
      ctx.Update(password);
    }
    ctx.Final(fin);
  }

  std::string out(magic);
  out += salt;
  out += '$';
  static constexpr int kGroups[5][3] = {{0, 6, 12}, {1, 7, 13}, {2, 8, 14}, {3, 9, 15}, {4, 10, 5}};
  for (const auto& g : kGroups) {
    AppendCrypt64(out, (fin[g[0]] << 16) | (fin[g[1]] << 8) | fin[g[2]], 4);
  }
  AppendCrypt64(out, fin[11], 2);
  return out;
}

errors::Result<void> VerifyMd5(std::string_view password, std::string_view stored,
                               std::string_view magic) {
  std::optional<Fields> f = Split(stored);
  if (!f || !StartsWith(stored, magic)) return errors::Fail("malformed hash");
  return Compare(Md5Crypt(password, magic, f->third.substr(0, 8)), stored);
}

// ---- SHA-256-crypt and SHA-512-crypt ---------------------------------------

// libxcrypt computes the digest, but it refuses rounds outside 1000 to
// 999999999 and salts it does not like, so the setting it gets is rebuilt
// here from the clamped rounds and the cut salt.
errors::Result<void> VerifySha(std::string_view password, std::string_view stored,
                               std::string_view prefix) {
  std::optional<Fields> f = Split(stored);
  if (!f || !StartsWith(stored, prefix)) return errors::Fail("malformed hash");
  std::string setting(prefix);
  std::string_view salt = f->third;
  if (f->third.starts_with("rounds=")) {
    std::string_view digits = f->third.substr(7);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t rounds = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), rounds);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      return errors::Fail("malformed rounds");
    }
    if (!f->has_fourth) return errors::Fail("malformed hash");
    rounds = std::clamp<std::int64_t>(rounds, 1000, 999999999);
    setting += "rounds=" + std::to_string(rounds) + "$";
    salt = f->fourth.substr(0, f->fourth.find('$'));
  }
  setting += salt.substr(0, 16);
  errors::Result<std::string> computed = CryptRn(password, setting);
  if (!computed) return std::unexpected(std::move(computed).error());
  return Compare(*computed, stored);
}

// ---- yescrypt --------------------------------------------------------------

// Current distributions store yescrypt hashes in their shadow files; the
// stored text is itself a valid setting.
errors::Result<void> VerifyYescrypt(std::string_view password, std::string_view stored) {
  errors::Result<std::string> computed = CryptRn(password, std::string(stored));
  if (!computed) return std::unexpected(std::move(computed).error());
  return Compare(*computed, stored);
}

// ---- bcrypt ----------------------------------------------------------------

bool IsBcryptDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '/';
}

// Read by position: '$', major, optional minor, '$', cost, '$', 22 salt
// characters, digest. The separators after the minor byte and the cost are
// skipped unread, and only the first 31 digest characters count.
errors::Result<void> VerifyBcrypt(std::string_view password, std::string_view stored) {
  if (stored.size() < 59) return errors::Fail("hash too short");
  if (stored[0] != '$') return errors::Fail("malformed hash");
  if (stored[1] > '2') return errors::Fail("hash version too new");
  std::string_view version = stored.substr(1, stored[2] != '$' ? 2 : 1);
  std::string_view rest = stored.substr(version.size() + 2);
  std::string_view cost = rest.substr(0, 2);
  if (cost[0] < '0' || cost[0] > '9' || cost[1] < '0' || cost[1] > '9' || cost < "04" ||
      cost > "31") {
    return errors::Fail("invalid cost");
  }
  rest.remove_prefix(3);
  std::string_view salt = rest.substr(0, 22);
  if (salt.size() != 22 || !std::all_of(salt.begin(), salt.end(), IsBcryptDigit)) {
    return errors::Fail("invalid salt");
  }
  std::string_view digest = rest.substr(22, 31);

  // The key is the password and a NUL, cut to 72 bytes; passing at most 72
  // password bytes gives libxcrypt the same key and keeps long passwords
  // under its own length limit. The minor version takes no part, so the
  // digest is always computed as "2b" (libxcrypt's "2x" would reproduce an
  // old sign-extension bug).
  std::string setting = "$2b$" + std::string(cost) + "$" + std::string(salt);
  errors::Result<std::string> computed = CryptRn(password.substr(0, 72), setting);
  if (!computed) return std::unexpected(std::move(computed).error());
  std::string_view computed_digest = std::string_view(*computed).substr(7 + 22);

  std::string canonical = "$" + std::string(version) + "$" + std::string(cost) + "$" +
                          std::string(salt);
  return Compare(canonical + std::string(computed_digest), canonical + std::string(digest));
}

}  // namespace

errors::Result<void> Verify(std::string_view password, std::string_view stored) {
  if (StartsWith(stored, "$1$")) return VerifyMd5(password, stored, "$1$");
  if (StartsWith(stored, "$5$")) return VerifySha(password, stored, "$5$");
  if (StartsWith(stored, "$6$")) return VerifySha(password, stored, "$6$");
  if (StartsWith(stored, "$apr1$")) return VerifyMd5(password, stored, "$apr1$");
  if (StartsWith(stored, "$y$") || StartsWith(stored, "$gy$")) {
    return VerifyYescrypt(password, stored);
  }
  return VerifyBcrypt(password, stored);
}

}  // namespace pass
