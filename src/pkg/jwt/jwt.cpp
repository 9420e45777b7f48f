/*
 * Issues and checks HMAC-signed tokens in the three-segment dotted form. Encode writes the claims
 * text by hand in a fixed order and base64url-encodes it after a prebuilt header segment. It then
 * signs the ASCII text "header.claims" with HMAC-SHA256 and appends the encoded MAC. Decode splits
 * on exactly two dots, parses the header strictly and the claims up to their first value, picks
 * the hash named by alg, tests the time claims and compares MACs in constant time. Any failure
 * returns a default Claims, and the only state involved is the key and lifetime held in JWT.
 */
#include "pkg/jwt/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <boost/json/parse.hpp>
#include <boost/json/stream_parser.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cmath>
#include <optional>

#include "pkg/json/writer.hpp"

namespace jwt {
namespace {

namespace bj = boost::json;

// Index 62 is '-' and 63 is '_', the URL-safe digits; DigitValue below is the inverse mapping.
constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The header never changes, so its segment is written out once.
constexpr std::string_view kHeaderSegment = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9";  // {"alg":"HS256","typ":"JWT"}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Output has no padding: the bytes 68 69 make v = 0x686900, whose 6-bit groups 26, 6 and 36 give
// "aGk".
void AppendBase64URL(std::string& out, std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte yields two digits and two leftover bytes yield three; no '=' is written.
  if (n - i == 1) {
    std::uint32_t v = p[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
  } else if (n - i == 2) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
}

int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Accepts segments with or without their '=' padding: missing padding is
// restored first, so "abc" and "abc=" decode alike, while a length that no
// padding can repair ("a", "abcde") or padding in the middle is refused.
std::optional<std::string> DecodeBase64URL(std::string_view seg) {
  std::string padded(seg);
  // A length of 1 mod 4 gets three '=', and the loop refuses the second of them because padding is
  // only taken in the last two places of a group.
  if (padded.size() % 4 != 0) padded.append(4 - padded.size() % 4, '=');
  std::string out;
  out.reserve(padded.size() / 4 * 3);
  for (std::size_t i = 0; i < padded.size(); i += 4) {
    bool last = i + 4 == padded.size();
    int d[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = padded[i + k];
      if (c == '=' && last && k >= 2) {
        d[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // a digit after padding
      d[k] = DigitValue(c);
      if (d[k] < 0) return std::nullopt;
    }
    std::uint32_t v = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
    out += static_cast<char>(v >> 16);
    // Each '=' drops one output byte: "aGk=" has pad 1 and yields the two bytes 68 69.
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return out;
}

std::string Mac(const EVP_MD* md, std::string_view key, std::string_view data) {
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), buf, &len);
  return std::string(reinterpret_cast<char*>(buf), len);
}

bj::parse_options ParseOptions() {
  bj::parse_options opt;
  // Strings holding bytes that are not valid UTF-8 still parse, so such claim texts can be
  // returned by Decode.
  opt.allow_invalid_utf8 = true;
  return opt;
}

// The header must be one JSON value and nothing else (white space aside).
std::optional<bj::object> ParseHeader(std::string_view bytes) {
  boost::system::error_code ec;
  // bj::parse requires the whole input to be one value, so trailing text such as " x" is an error.
  bj::value v = bj::parse(bj::string_view(bytes.data(), bytes.size()), ec, {}, ParseOptions());
  if (ec || !v.is_object()) return std::nullopt;
  return std::move(v.get_object());
}

// Only the first JSON value of the claims counts; what follows it is ignored.
std::optional<bj::object> ParseClaims(std::string_view bytes) {
  bj::stream_parser p({}, ParseOptions());
  boost::system::error_code ec;
  // write_some stops after the first complete value and reports nothing about what follows. finish
  // is needed when the input ended mid-value or on a bare number, so a truncated {"id":"x" fails
  // there.
  p.write_some(bytes.data(), bytes.size(), ec);
  if (!ec && !p.done()) p.finish(ec);
  if (ec) return std::nullopt;
  bj::value v = p.release();
  if (!v.is_object()) return std::nullopt;
  return std::move(v.get_object());
}

// Only the HMAC family is given the key. The asymmetric algorithms and "none"
// fail here just like names nobody knows, and so does "hs256": names are
// compared exactly.
const EVP_MD* HashOf(std::string_view alg) {
  if (alg == "HS256") return EVP_sha256();
  if (alg == "HS384") return EVP_sha384();
  if (alg == "HS512") return EVP_sha512();
  return nullptr;
}

// A time claim limits the token only when it is a number that is not zero
// once truncated; anything else (missing, a string, null) leaves it open.
std::optional<double> TimeClaim(const bj::object& claims, std::string_view name) {
  const bj::value* v = claims.if_contains(bj::string_view(name.data(), name.size()));
  if (v == nullptr) return std::nullopt;
  double d;
  if (v->is_double()) {
    d = v->get_double();
  } else if (v->is_int64()) {
    d = static_cast<double>(v->get_int64());
  } else if (v->is_uint64()) {
    d = static_cast<double>(v->get_uint64());
  } else {
    return std::nullopt;
  }
  // 1699999999.99 truncates to 1699999999, one second before 1700000000. 0.9 truncates to 0 and so
  // limits nothing, while -1 stays and does limit the token.
  d = std::trunc(d);
  if (d == 0 || std::isnan(d)) return std::nullopt;
  return d;
}

std::string StringClaim(const bj::object& claims, std::string_view name) {
  const bj::value* v = claims.if_contains(bj::string_view(name.data(), name.size()));
  // Missing or non-string claims read as empty, so {"id":42} yields id "".
  if (v == nullptr || !v->is_string()) return {};
  return std::string(v->get_string());
}

void AppendNumberMember(std::string& out, std::string_view name, std::int64_t value) {
  out += '"';
  out += name;
  out += "\":";
  // Called here only with the literal names exp, iat and nbf.
  out += std::to_string(value);
}

}  // namespace

JWT NewJWT(std::string key, std::int64_t lifetime) {
  JWT j;
  j.key = std::move(key);
  // exp holds the lifetime, and Encode adds it to the current second.
  j.exp = lifetime;
  return j;
}

std::string JWT::Encode(std::string_view id, std::string_view username,
                        std::string_view password) const {
  return Encode(id, username, password, Now());
}

Claims JWT::Decode(std::string_view token) const { return Decode(token, Now()); }

std::string JWT::Encode(std::string_view id, std::string_view username,
                        std::string_view password, std::int64_t now) const {
  // Keys come in a fixed order and the text is byte-exact, so a known-answer test can pin it: now
  // 1700000000 with lifetime 2592000 gives exp 1702592000.
  std::string claims = "{";
  AppendNumberMember(claims, "exp", now + exp);
  claims += ',';
  AppendNumberMember(claims, "iat", now);
  claims += ",\"id\":";
  json::AppendString(claims, id);
  claims += ',';
  AppendNumberMember(claims, "nbf", now);
  claims += ",\"password\":";
  json::AppendString(claims, password);
  claims += ",\"username\":";
  json::AppendString(claims, username);
  claims += '}';

  std::string token(kHeaderSegment);
  token += '.';
  AppendBase64URL(token, claims);
  // The MAC covers the text up to the second dot, which is appended only after signing.
  std::string mac = Mac(EVP_sha256(), key, token);
  token += '.';
  AppendBase64URL(token, mac);
  return token;
}

Claims JWT::Decode(std::string_view token, std::int64_t now) const {
  std::size_t dot1 = token.find('.');
  if (dot1 == std::string_view::npos) return {};
  std::size_t dot2 = token.find('.', dot1 + 1);
  // Exactly two dots are required, so a fourth segment or a missing third one both fail here.
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) {
    return {};
  }
  // The MAC is checked over the bytes as received, not re-encoded ones, so padded segments verify
  // as they were signed.
  std::string_view signed_part = token.substr(0, dot2);

  std::optional<std::string> header_bytes = DecodeBase64URL(token.substr(0, dot1));
  if (!header_bytes) return {};
  std::optional<bj::object> header = ParseHeader(*header_bytes);
  if (!header) return {};
  std::optional<std::string> claims_bytes =
      DecodeBase64URL(token.substr(dot1 + 1, dot2 - dot1 - 1));
  if (!claims_bytes) return {};
  std::optional<bj::object> claims = ParseClaims(*claims_bytes);
  if (!claims) return {};

  // The alg value chooses the hash for the MAC, so a token labelled HS256 but signed with SHA-512
  // fails on length.
  const bj::value* alg = header->if_contains("alg");
  if (alg == nullptr || !alg->is_string()) return {};
  const EVP_MD* md = HashOf(std::string_view(alg->get_string()));
  if (md == nullptr) return {};

  // Time claims, no leeway: valid from iat/nbf up to and including exp.
  bool times_ok = true;
  auto t = static_cast<double>(now);
  if (auto v = TimeClaim(*claims, "exp"); v && t > *v) times_ok = false;
  if (auto v = TimeClaim(*claims, "iat"); v && t < *v) times_ok = false;
  if (auto v = TimeClaim(*claims, "nbf"); v && t < *v) times_ok = false;

  std::optional<std::string> sig = DecodeBase64URL(token.substr(dot2 + 1));
  if (!sig) return {};
  std::string mac = Mac(md, key, signed_part);
  // The length check comes first because CRYPTO_memcmp compares a fixed count; a 33-byte signature
  // is refused before any comparison.
  bool sig_ok = sig->size() == mac.size() && CRYPTO_memcmp(sig->data(), mac.data(), mac.size()) == 0;
  if (!times_ok || !sig_ok) return {};

  Claims out;
  out.id = StringClaim(*claims, "id");
  out.username = StringClaim(*claims, "username");
  out.password = StringClaim(*claims, "password");
  // valid is set only after every check has passed; each earlier return leaves all fields at their
  // defaults.
  out.valid = true;
  return out;
}

}  // namespace jwt
