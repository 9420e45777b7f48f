// ResponseJSON: the envelope of every API answer.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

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

}  // namespace models
