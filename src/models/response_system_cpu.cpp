/*
 * Composes the CPU answer from the shared templates: the envelope fields plus an optional
 * SystemCPU under "result". The payload is written and validated only when present.
 */
#include "models/response_system_cpu.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseSystemCPU::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseSystemCPU::AppendJSON(std::string& out) const {
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string ResponseSystemCPU::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseSystemCPU::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseSystemCPU", *this);
}

errors::Result<void> ResponseSystemCPU::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

// An absent Result passes. A present one runs its own Validate, and any failure is renamed and
// wrapped as the single failure under "result".
Validation ResponseSystemCPU::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation ResponseSystemCPU::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
