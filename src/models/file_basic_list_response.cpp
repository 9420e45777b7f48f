#include "models/file_basic_list_response.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string FileBasicListResponseResult::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void FileBasicListResponseResult::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  AppendList(o.Key("entries"), Entries,
             [](std::string& s, const auto& item) { item.AppendJSON(s); });
  o.Close();
}

std::string FileBasicListResponseResult::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> FileBasicListResponseResult::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation FileBasicListResponseResult::Validate(const FormatRegistry& formats) const {
  if (!Entries) return {};
  // Within a list only the first failing entry is reported.
  for (std::size_t i = 0; i < Entries->size(); ++i) {
    Validation r = (*Entries)[i].Validate(formats);
    if (r) continue;
    ValidationError e = std::move(r).error();
    e.ValidateName("result.entries." + std::to_string(i));
    std::vector<ValidationError> failures;
    failures.push_back(std::move(e));
    return std::unexpected(ValidationError::Composite(std::move(failures)));
  }
  return {};
}

Validation FileBasicListResponseResult::ContextValidate(const ValidateContext&,
                                                        const FormatRegistry&) const {
  return {};
}

void FileBasicListResponseResult::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {"entries"};
  d.Object(v, "FileBasicListResponseResult", kKeys,
           [&](std::size_t, const json::Value& m) { d.Read(m, Entries); });
}

std::string FileBasicListResponse::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void FileBasicListResponse::AppendJSON(std::string& out) const {
  const std::string envelope = ResponseJSON{Error, Scope, Success}.MarshalJSON();
  std::string result;
  {
    json::ObjectWriter o(result);
    if (Result) Result->AppendJSON(o.Key("result"));
    o.Close();
  }
  out += json::Merge({envelope, result});
}

std::string FileBasicListResponse::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> FileBasicListResponse::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "FileBasicListResponse", *this);
}

errors::Result<void> FileBasicListResponse::UnmarshalBinary(std::string_view bytes) {
  FileBasicListResponse fresh;
  if (errors::Result<void> r = fresh.UnmarshalJSON(TrimNUL(bytes)); !r) return r;
  *this = std::move(fresh);
  return {};
}

Validation FileBasicListResponse::Validate(const FormatRegistry& formats) const {
  if (!Result) return {};
  Validation r = Result->Validate(formats);
  if (r) return {};
  ValidationError e = std::move(r).error();
  e.ValidateName("result");
  std::vector<ValidationError> failures;
  failures.push_back(std::move(e));
  return std::unexpected(ValidationError::Composite(std::move(failures)));
}

Validation FileBasicListResponse::ContextValidate(const ValidateContext&,
                                                  const FormatRegistry&) const {
  return {};
}

}  // namespace models
