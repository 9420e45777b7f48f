/*
 * Composes the system information answer: the envelope fields followed by an optional SystemInfo
 * under "result", all through the shared composed-answer templates.
 */
#include "models/response_system_info.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseSystemInfo::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseSystemInfo::AppendJSON(std::string& out) const {
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string ResponseSystemInfo::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseSystemInfo::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseSystemInfo", *this);
}

// Decodes into a fresh answer and assigns only on success. A failed read therefore leaves every
// field, envelope included, as it was, unlike a direct UnmarshalJSON call.
errors::Result<void> ResponseSystemInfo::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

Validation ResponseSystemInfo::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation ResponseSystemInfo::ContextValidate(const ValidateContext&,
                                               const FormatRegistry&) const {
  return {};
}

}  // namespace models
