/*
 * Carries the login request's two strings, password and username, to and from a JSON object. The
 * text from MarshalJSON or MarshalBinary holds the password exactly as stored. Reading goes
 * through UnmarshalRecord and DecodeJSON, and validation never fails, so empty credentials pass
 * here.
 */
#include "models/request_action_login.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string RequestActionLogin::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void RequestActionLogin::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("password", Password);
  o.String("username", Username);
  o.Close();
}

std::string RequestActionLogin::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> RequestActionLogin::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation RequestActionLogin::Validate(const FormatRegistry&) const { return {}; }

Validation RequestActionLogin::ContextValidate(const ValidateContext&,
                                               const FormatRegistry&) const {
  return {};
}

void RequestActionLogin::DecodeJSON(json::Decoder& d, const json::Value& v) {
  // Index 0 is password and index 1 is username, matching the switch cases.
  static constexpr std::string_view kKeys[] = {"password", "username"};
  d.Object(v, "RequestActionLogin", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Password);
        break;
      case 1:
        d.Read(m, Username);
        break;
    }
  });
}

}  // namespace models
