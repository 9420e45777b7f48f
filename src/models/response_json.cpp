/*
 * Writes and reads the answer envelope: the error text and the two integers scope and success.
 * Composed answers marshal a ResponseJSON built from their own envelope fields and read theirs
 * back through this UnmarshalBinary. These key names and this key order are therefore the envelope
 * of every answer. Fields are read by their position in kKeys, as in the other records.
 */
#include "models/response_json.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseJSON::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseJSON::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("error", Error);
  o.Int("scope", Scope);
  o.Int("success", Success);
  o.Close();
}

std::string ResponseJSON::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseJSON::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation ResponseJSON::Validate(const FormatRegistry&) const { return {}; }

Validation ResponseJSON::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void ResponseJSON::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {"error", "scope", "success"};
  d.Object(v, "ResponseJSON", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Error);
        break;
      case 1:
        d.Read(m, Scope);
        break;
      case 2:
        d.Read(m, Success);
        break;
    }
  });
}

}  // namespace models
