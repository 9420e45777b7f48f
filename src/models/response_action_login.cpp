/*
 * Defines the login answer in two parts: an inner record holding only the token, and a composed
 * answer that places it under "result" beside the envelope fields. The inner record follows the
 * plain record pattern. The outer one hands writing, reading and validation to the shared
 * templates, and its UnmarshalJSON parses the text twice, once for the envelope and once for
 * "result".
 */
#include "models/response_action_login.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseActionLoginResult::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseActionLoginResult::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("token", Token);
  o.Close();
}

std::string ResponseActionLoginResult::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseActionLoginResult::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation ResponseActionLoginResult::Validate(const FormatRegistry&) const { return {}; }

Validation ResponseActionLoginResult::ContextValidate(const ValidateContext&,
                                                      const FormatRegistry&) const {
  return {};
}

void ResponseActionLoginResult::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {"token"};
  // With a single key, the field index is ignored and every match fills the token.
  d.Object(v, "ResponseActionLoginResult", kKeys,
           [&](std::size_t, const json::Value& m) { d.Read(m, Token); });
}

std::string ResponseActionLogin::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseActionLogin::AppendJSON(std::string& out) const {
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    // An absent Result writes no "result" key, so the answer is the envelope keys alone.
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string ResponseActionLogin::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseActionLogin::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseActionLogin", *this);
}

errors::Result<void> ResponseActionLogin::UnmarshalBinary(std::string_view bytes) {
  // Decodes into a fresh answer, so unlike UnmarshalJSON, a failure here leaves this object
  // entirely unchanged.
  return UnmarshalComposedBinary(bytes, *this);
}

Validation ResponseActionLogin::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation ResponseActionLogin::ContextValidate(const ValidateContext&,
                                                const FormatRegistry&) const {
  return {};
}

}  // namespace models
