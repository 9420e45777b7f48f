// What every API model shares: the validation error, the (unused) format
// registry and validation context, and the binary form (the JSON text).
//
// Every model M offers:
//   std::string M::MarshalJSON() const;              // compact JSON text
//   void M::AppendJSON(std::string& out) const;      // same, appended
//   std::string M::MarshalBinary() const;            // == MarshalJSON()
//   errors::Result<void> M::UnmarshalBinary(std::string_view bytes);
//       NUL bytes stripped from both ends; the target changes only on success
//   models::Validation M::Validate(const FormatRegistry&) const;
//   models::Validation M::ContextValidate(const ValidateContext&, const FormatRegistry&) const;
// Composed answers (Response*, FileBasicListResponse) add
//   errors::Result<void> UnmarshalJSON(std::string_view text);
// Plain records add DecodeJSON (see pkg/json/reader.hpp).
//
// Records are aggregates with public fields named as in the API tables;
// build them with designated initializers:
//   models::ResponseSystemCPU answer{.Result = models::SystemCPU{.Usage = 12}};
// Named types wrap one field `value`: models::FileName{"a.txt"}, entry.Name.value,
// models::FileMode{420}, models::IconType{std::string(models::IconType::kDoc)}.
// Absent records and lists are std::optional; models::MarshalBinary(nullptr)
// gives no bytes.
//
// g++ 12 destroys an aggregate temporary twice when it sits in a co_await
// expression: build the record in a named variable, then co_await.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// Named string formats; no check of these models consults it.
struct FormatRegistry {};
// The request context handed to ContextValidate; no check consults it.
struct ValidateContext {};

// A failed check. A value check (code 606) names the property, where it was
// found ("body"), the rejected value and the allowed values; a composite
// (code 422, "validation failure list") holds the failures of one record.
struct ValidationError {
  static constexpr std::int32_t kEnumFailCode = 606;
  static constexpr std::int32_t kCompositeCode = 422;

  std::int32_t code = kEnumFailCode;
  std::string name{};
  std::string in{};
  std::string value{};
  std::vector<std::string> values{};
  std::string message{};
  bool composite = false;
  std::vector<ValidationError> errors;  // composite only

  // An enumeration failure: " in body should be one of [a b c]" until a
  // property name is put in front.
  static ValidationError EnumFailed(std::string_view value,
                                    std::span<const std::string_view> allowed);
  // "validation failure list" holding the given failures.
  static ValidationError Composite(std::vector<ValidationError> failures);

  // Puts the property name in front: an unnamed error takes it as its name,
  // a named one gets "property.name"; a composite renames what it holds.
  void ValidateName(std::string_view property);

  // The full text; a composite gives its message, ":" and each held
  // error's text, joined by newlines.
  std::string Text() const;
};

using Validation = std::expected<void, ValidationError>;

// Record helpers shared by the model sources.
std::string_view TrimNUL(std::string_view bytes);

// The binary form of a possibly absent record: its JSON text, or nothing.
template <class T>
std::string MarshalBinary(const T* record) {
  return record ? record->MarshalBinary() : std::string();
}

// UnmarshalBinary of a plain record: reads into a fresh record and copies it
// over the target only on success.
template <class T>
errors::Result<void> UnmarshalRecord(std::string_view bytes, T& target) {
  errors::Result<json::Value> v = json::Parse(TrimNUL(bytes));
  if (!v) return std::unexpected(std::move(v).error());
  T fresh{};
  if (errors::Result<void> r = json::Decode(*v, fresh); !r) return r;
  target = std::move(fresh);
  return {};
}

// Writes an optional list: null when absent, else [item,...].
template <class T, class F>
void AppendList(std::string& out, const std::optional<std::vector<T>>& list, F&& append_item) {
  if (!list) {
    out += "null";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i != 0) out += ',';
    append_item(out, (*list)[i]);
  }
  out += ']';
}

// Runs one property check, skipped for an empty value; a failure is named
// after the property and collected.
template <class T>
void CheckProperty(std::vector<ValidationError>& failures, std::string_view property,
                   const T& value, const FormatRegistry& formats) {
  if (value.value.empty()) return;
  Validation r = value.Validate(formats);
  if (r) return;
  ValidationError e = std::move(r).error();
  e.ValidateName(property);
  failures.push_back(std::move(e));
}

}  // namespace models
