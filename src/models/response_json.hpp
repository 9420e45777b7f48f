// ResponseJSON: the envelope of every API answer.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"
#include "pkg/json/writer.hpp"

namespace models {

// The answer envelope: "error" (the failure text), "scope" (never set) and
// "success" (-1 handler failure, -1001 login refused), each left out when
// empty. A bare envelope is a failure answer; the empty one is written {}.
struct ResponseJSON {
  std::string Error{};
  std::int64_t Scope = 0;
  std::int64_t Success = 0;

  bool operator==(const ResponseJSON&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

// UnmarshalJSON of a composed answer: the envelope is read first (target
// untouched on failure) and copied, then "result" alone.
template <class Answer>
errors::Result<void> UnmarshalComposed(std::string_view text, std::string_view type_name,
                                       Answer& target) {
  ResponseJSON envelope;
  if (errors::Result<void> r = envelope.UnmarshalBinary(text); !r) return r;
  target.Error = std::move(envelope.Error);
  target.Scope = envelope.Scope;
  target.Success = envelope.Success;

  errors::Result<json::Value> v = json::Parse(TrimNUL(text));
  if (!v) return std::unexpected(std::move(v).error());
  decltype(target.Result) result;
  json::Decoder d;
  static constexpr std::string_view kKeys[] = {"result"};
  d.Object(*v, type_name, kKeys, [&](std::size_t, const json::Value& m) { d.Read(m, result); });
  if (errors::Result<void> r = d.Status(); !r) return r;
  target.Result = std::move(result);
  return {};
}

// The rest of a composed answer's operations, shared by all of them.

// Writes the envelope fields and {"result":...} merged into one object,
// envelope keys first. write_result writes "result" through the writer, or
// nothing where the answer's omission rule leaves it out.
template <class Answer, class F>
void AppendComposed(const Answer& answer, std::string& out, F&& write_result) {
  const ResponseJSON envelope_record{answer.Error, answer.Scope, answer.Success};
  const std::string envelope = envelope_record.MarshalJSON();
  std::string result;
  {
    json::ObjectWriter o(result);
    write_result(o);
    o.Close();
  }
  out += json::Merge({envelope, result});
}

// UnmarshalBinary of a composed answer: the target changes only on success.
template <class Answer>
errors::Result<void> UnmarshalComposedBinary(std::string_view bytes, Answer& target) {
  Answer fresh;
  if (errors::Result<void> r = fresh.UnmarshalJSON(TrimNUL(bytes)); !r) return r;
  target = std::move(fresh);
  return {};
}

// Names a failure after its property and wraps it as the one failure of a
// composite, the form every record's validation reports.
inline ValidationError FailureUnder(std::string_view property, ValidationError e) {
  e.ValidateName(property);
  std::vector<ValidationError> failures;
  failures.push_back(std::move(e));
  return ValidationError::Composite(std::move(failures));
}

// A composed answer validates its payload, when present, under "result".
template <class Payload>
Validation ValidateResult(const std::optional<Payload>& result, const FormatRegistry& formats) {
  if (!result) return {};
  Validation r = result->Validate(formats);
  if (r) return {};
  return std::unexpected(FailureUnder("result", std::move(r).error()));
}

}  // namespace models
