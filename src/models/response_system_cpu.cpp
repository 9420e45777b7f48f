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
  const std::string envelope = ResponseJSON{Error, Scope, Success}.MarshalJSON();
  std::string result;
  {
    json::ObjectWriter o(result);
    if (Result) Result->AppendJSON(o.Key("result"));
    o.Close();
  }
  out += json::Merge({envelope, result});
}

std::string ResponseSystemCPU::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseSystemCPU::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseSystemCPU", *this);
}

errors::Result<void> ResponseSystemCPU::UnmarshalBinary(std::string_view bytes) {
  ResponseSystemCPU fresh;
  if (errors::Result<void> r = fresh.UnmarshalJSON(TrimNUL(bytes)); !r) return r;
  *this = std::move(fresh);
  return {};
}

Validation ResponseSystemCPU::Validate(const FormatRegistry& formats) const {
  if (!Result) return {};
  Validation r = Result->Validate(formats);
  if (r) return {};
  ValidationError e = std::move(r).error();
  e.ValidateName("result");
  std::vector<ValidationError> failures;
  failures.push_back(std::move(e));
  return std::unexpected(ValidationError::Composite(std::move(failures)));
}

Validation ResponseSystemCPU::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
