/*
 * Composes the memory answer: the envelope fields plus an optional SystemMemory under "result". A
 * success answer reads like {"result":{"usage":37}}.
 */
#include "models/response_system_memory.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseSystemMemory::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseSystemMemory::AppendJSON(std::string& out) const {
  // The result object is written on its own and merged after the envelope, so envelope keys always
  // come first. An absent Result adds no key.
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string ResponseSystemMemory::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseSystemMemory::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseSystemMemory", *this);
}

errors::Result<void> ResponseSystemMemory::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

Validation ResponseSystemMemory::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation ResponseSystemMemory::ContextValidate(const ValidateContext&,
                                                 const FormatRegistry&) const {
  return {};
}

}  // namespace models
