/*
 * Checks the jwt codec against an encoder built only from OpenSSL. B64 wraps EVP_EncodeBlock, and
 * Forge signs any header and claims text with any hash, key and padding choice. Encode tests pin
 * exact token bytes. Decode tests cover the round trip, the lifetime edges, a changed key,
 * tampered tokens and a table of forged tokens. All of them run at the fixed clock kNow, so
 * results do not depend on the real time.
 */
#include "pkg/jwt/jwt.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace {

constexpr std::int64_t kNow = 1700000000;
// 30 days of 86400 seconds.
constexpr std::int64_t kLifetime = 2592000;
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kId = "5f0c3ad1e8a94b7c9d2e6f1a0b3c4d5e";

// Independent of the codec: OpenSSL's standard base64, made URL-safe.
std::string B64(std::string_view data, bool pad = false) {
  // EVP_EncodeBlock writes four characters per started group of three bytes plus a terminating
  // NUL, so 10 bytes need 4 * 4 + 1 = 17.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  // The returned count excludes the NUL, which this resize drops.
  out.resize(n);
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  // Strips '=' unless padding was asked for. With no character other than '=', npos + 1 wraps to 0
  // and everything is erased.
  if (!pad) out.erase(out.find_last_not_of('=') + 1);
  return out;
}

// A token with any header and claims, signed by HMAC with `md`.
std::string Forge(std::string_view header, std::string_view claims, const EVP_MD* md = EVP_sha256(),
                  std::string_view key = kKey, bool pad = false) {
  // The pad choice applies to the signing input too, so padded tokens carry a MAC over their
  // padded text.
  std::string signing = B64(header, pad) + "." + B64(claims, pad);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(signing.data()), signing.size(), mac, &len);
  return signing + "." + B64(std::string_view(reinterpret_cast<char*>(mac), len), pad);
}

constexpr std::string_view kHS256 = R"({"alg":"HS256","typ":"JWT"})";
// Must match Encode's key order and its values at kNow byte for byte.
constexpr std::string_view kClaims =
    R"({"exp":1702592000,"iat":1700000000,"id":"5f0c3ad1e8a94b7c9d2e6f1a0b3c4d5e","nbf":1700000000,"password":"","username":""})";

TEST(Encode, LoginTokenKnownAnswer) {
  jwt::JWT signer = jwt::NewJWT(kKey, kLifetime);
  std::string token = signer.Encode(kId, "", "", kNow);
  EXPECT_EQ(token,
            "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
            "eyJleHAiOjE3MDI1OTIwMDAsImlhdCI6MTcwMDAwMDAwMCwiaWQiOiI1ZjBjM2FkMWU4YTk0YjdjOWQyZTZmMWEw"
            "YjNjNGQ1ZSIsIm5iZiI6MTcwMDAwMDAwMCwicGFzc3dvcmQiOiIiLCJ1c2VybmFtZSI6IiJ9."
            "lUFmgayJrIQpZAEfszqUJjo9eyDzHbn6w9vhmhCoNEg");
  // 120 bytes of claims give 160 digits and the 32-byte MAC gives 43, so 36 + 1 + 160 + 1 + 43 =
  // 241.
  EXPECT_EQ(token.size(), 241u);
  // An independent encoding of the same claims yields the same token.
  EXPECT_EQ(token, Forge(kHS256, kClaims));
}

TEST(Encode, StringsUseTheHouseEscaping) {
  jwt::JWT signer = jwt::NewJWT(kKey, 60);
  EXPECT_EQ(signer.Encode("i\"d", "<u>&\n", "p\\w\x01", 100),
            Forge(kHS256, R"({"exp":160,"iat":100,"id":"i\"d","nbf":100,)"
                          R"("password":"p\\w\u0001","username":"\u003cu\u003e\u0026\n"})"));
}

TEST(Decode, RoundTripAndLifetime) {
  jwt::JWT signer = jwt::NewJWT(kKey, kLifetime);
  // The quote, the '<' and the multibyte password go through escaping and come back unchanged.
  std::string token = signer.Encode("id\"<", "user", "pass\xe4\xb8\xad", kNow);
  jwt::Claims c = signer.Decode(token, kNow);
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.id, "id\"<");
  EXPECT_EQ(c.username, "user");
  EXPECT_EQ(c.password, "pass\xe4\xb8\xad");

  // Accepted through the second named by exp, refused one second later.
  EXPECT_TRUE(signer.Decode(token, kNow + kLifetime).valid);
  EXPECT_FALSE(signer.Decode(token, kNow + kLifetime + 1).valid);
  // A clock set back before the issue second refuses it (iat and nbf).
  EXPECT_FALSE(signer.Decode(token, kNow - 1).valid);
}

TEST(Decode, RefusedUnderAnotherKey) {
  // What a restart does: same token, new key.
  std::string token = jwt::NewJWT(kKey, kLifetime).Encode(kId, "", "", kNow);
  // Decode refuses on the MAC and leaves id empty, even though the claims themselves are well
  // formed.
  jwt::Claims c = jwt::NewJWT("fedcba9876543210fedcba9876543210", kLifetime).Decode(token, kNow);
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(c.id, "");
}

TEST(Decode, TamperedToken) {
  jwt::JWT signer = jwt::NewJWT(kKey, kLifetime);
  std::string token = signer.Encode(kId, "", "", kNow);
  std::string other_claims = B64(R"({"id":"someone else"})");
  std::size_t dot1 = token.find('.'), dot2 = token.rfind('.');
  // The original signature combined with other claims fails the MAC check.
  EXPECT_FALSE(signer.Decode(token.substr(0, dot1 + 1) + other_claims + token.substr(dot2), kNow).valid);
  // 42 signature digits get "==" and decode to 31 bytes, which the length check refuses.
  EXPECT_FALSE(signer.Decode(token.substr(0, token.size() - 1), kNow).valid);  // signature cut short
  EXPECT_FALSE(signer.Decode(token + "A", kNow).valid);                       // one digit too many
  EXPECT_FALSE(signer.Decode(token + "AAAA", kNow).valid);                    // three bytes too many
  EXPECT_FALSE(signer.Decode(token + ".x", kNow).valid);                      // fourth segment
  EXPECT_FALSE(signer.Decode(token.substr(0, dot2), kNow).valid);             // two segments
  // There is no dot at all, so the token is refused before any decoding.
  EXPECT_FALSE(signer.Decode("", kNow).valid);
}

struct DecodeCase {
  std::string name;
  std::string token;
  bool valid;
  // Refused cases keep id at its default, which matches the empty id that Decode returns.
  std::string id = "";
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, At1700000000) {
  const DecodeCase& c = GetParam();
  jwt::Claims got = jwt::NewJWT(kKey, kLifetime).Decode(c.token, kNow);
  EXPECT_EQ(got.valid, c.valid);
  EXPECT_EQ(got.id, c.id);
  // A refused token must also leave the other texts empty.
  if (!got.valid) {
    EXPECT_EQ(got.username + got.password, "");
  }
}

// {"id":"x"} is 10 bytes, so its segment and the 32-byte MAC both carry '=' padding that Decode
// must accept.
const std::string kPadded = Forge(kHS256, R"({"id":"x"})", EVP_sha256(), kKey, true);

// Cases worth tracing. hs512_named_hs256 computes a 32-byte SHA-256 MAC against a 64-byte
// signature. none_unsigned fails at HashOf before its empty signature is read.
// claims_trailing_bytes passes because only the first claims value is parsed. exp_exponent parses
// 1.7e9 as exactly 1700000000, equal to kNow. nbf_huge compares kNow with 1e300 as doubles and is
// refused. signature_not_base64 fails because '!' has no digit value.
INSTANTIATE_TEST_SUITE_P(
    Forged, DecodeTest,
    testing::Values(
        // The HMAC family under the same key; alg names are exact.
        DecodeCase{"hs256", Forge(kHS256, kClaims), true, kId},
        DecodeCase{"hs384", Forge(R"({"alg":"HS384"})", kClaims, EVP_sha384()), true, kId},
        DecodeCase{"hs512", Forge(R"({"alg":"HS512","typ":"JWT"})", kClaims, EVP_sha512()), true, kId},
        DecodeCase{"hs512_named_hs256", Forge(kHS256, kClaims, EVP_sha512()), false},
        DecodeCase{"lower_case_alg", Forge(R"({"alg":"hs256"})", kClaims), false},
        DecodeCase{"rs256", Forge(R"({"alg":"RS256"})", kClaims), false},
        DecodeCase{"es512", Forge(R"({"alg":"ES512"})", kClaims), false},
        DecodeCase{"none_signed", Forge(R"({"alg":"none"})", kClaims), false},
        DecodeCase{"none_unsigned", B64(R"({"alg":"none"})") + "." + B64(kClaims) + ".", false},
        DecodeCase{"alg_missing", Forge(R"({"typ":"JWT"})", kClaims), false},
        DecodeCase{"alg_not_string", Forge(R"({"alg":256})", kClaims), false},
        // Segment coding and JSON shape.
        DecodeCase{"padded_segments", kPadded, true, "x"},
        DecodeCase{"header_trailing_bytes", Forge(R"({"alg":"HS256"} x)", kClaims), false},
        DecodeCase{"header_white_space", Forge(" {\"alg\":\"HS256\"}\n", kClaims), true, kId},
        DecodeCase{"header_array", Forge(R"(["HS256"])", kClaims), false},
        DecodeCase{"claims_trailing_bytes", Forge(kHS256, R"({"id":"x"}{garbage)"), true, "x"},
        DecodeCase{"claims_array", Forge(kHS256, R"([{"id":"x"}])"), false},
        DecodeCase{"claims_null", Forge(kHS256, "null"), false},
        DecodeCase{"claims_truncated", Forge(kHS256, R"({"id":"x")"), false},
        // Claims of other types read as empty texts.
        DecodeCase{"numeric_id", Forge(kHS256, R"({"id":42})"), true, ""},
        DecodeCase{"empty_claims", Forge(kHS256, "{}"), true, ""},
        // Time claims: only non-zero numbers limit the token, no leeway.
        DecodeCase{"exp_now", Forge(kHS256, R"({"exp":1700000000})"), true},
        DecodeCase{"exp_past", Forge(kHS256, R"({"exp":1699999999})"), false},
        DecodeCase{"exp_fraction_truncated", Forge(kHS256, R"({"exp":1699999999.99})"), false},
        DecodeCase{"exp_exponent", Forge(kHS256, R"({"exp":1.7e9})"), true},
        DecodeCase{"exp_string", Forge(kHS256, R"({"exp":"1"})"), true},
        DecodeCase{"exp_zero", Forge(kHS256, R"({"exp":0})"), true},
        DecodeCase{"exp_below_one", Forge(kHS256, R"({"exp":0.9})"), true},
        DecodeCase{"exp_negative", Forge(kHS256, R"({"exp":-1})"), false},
        DecodeCase{"exp_null", Forge(kHS256, R"({"exp":null})"), true},
        DecodeCase{"iat_future", Forge(kHS256, R"({"iat":1700000001})"), false},
        DecodeCase{"iat_now", Forge(kHS256, R"({"iat":1700000000})"), true},
        DecodeCase{"iat_future_string", Forge(kHS256, R"({"iat":"1700000001"})"), true},
        DecodeCase{"nbf_future", Forge(kHS256, R"({"nbf":1700000001})"), false},
        DecodeCase{"nbf_huge", Forge(kHS256, R"({"nbf":1e300})"), false},
        // Wrong key, and a signature that is not base64url.
        DecodeCase{"other_key", Forge(kHS256, kClaims, EVP_sha256(), "other"), false},
        DecodeCase{"signature_not_base64", B64(kHS256) + "." + B64(kClaims) + ".!!!!", false}),
    [](const auto& i) { return i.param.name; });

}  // namespace
