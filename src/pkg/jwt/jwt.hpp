// Login tokens: JSON Web Tokens in the compact serialization, signed with
// HMAC-SHA256 under a key that lives only in this process's memory.
//
// Encode writes the header {"alg":"HS256","typ":"JWT"} and the claims exp,
// iat, id, nbf, password, username (in that order). Decode accepts HS256,
// HS384 and HS512 tokens signed with the same key whose time claims hold at
// the current second; any failure gives empty texts and valid == false.
//
//   jwt::JWT signer = jwt::NewJWT(key, 2592000);
//   std::string token = signer.Encode(id, "", "");
//   jwt::Claims c = signer.Decode(token);
//   if (c.valid && c.id == id) { ... }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jwt {

// What Decode read from a token. When valid is false all texts are empty; a
// claim that is missing or not a JSON string reads as the empty text.
struct Claims {
  std::string id;
  std::string username;
  std::string password;
  bool valid = false;
};

class JWT {
 public:
  std::string key;       // the HMAC key
  std::int64_t exp = 0;  // lifetime of an issued token, in seconds

  std::string Encode(std::string_view id, std::string_view username,
                     std::string_view password) const;
  Claims Decode(std::string_view token) const;

  // The same with the clock given as whole seconds since the epoch.
  std::string Encode(std::string_view id, std::string_view username,
                     std::string_view password, std::int64_t now) const;
  Claims Decode(std::string_view token, std::int64_t now) const;
};

JWT NewJWT(std::string key, std::int64_t lifetime);

}  // namespace jwt
