/*
 * Composes the network status answer from the shared templates: the envelope fields plus an
 * optional NetworkStatus under "result", which is written only when present.
 */
#include "models/response_network_status.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseNetworkStatus::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseNetworkStatus::AppendJSON(std::string& out) const {
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string ResponseNetworkStatus::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseNetworkStatus::UnmarshalJSON(std::string_view text) {
  // The envelope is read and copied before "result". If "result" then fails to decode, the
  // envelope fields stay changed and Result keeps its old value.
  return UnmarshalComposed(text, "ResponseNetworkStatus", *this);
}

errors::Result<void> ResponseNetworkStatus::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

Validation ResponseNetworkStatus::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation ResponseNetworkStatus::ContextValidate(const ValidateContext&,
                                                  const FormatRegistry&) const {
  return {};
}

}  // namespace models
