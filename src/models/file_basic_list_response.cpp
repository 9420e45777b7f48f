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
    return std::unexpected(
        FailureUnder("result.entries." + std::to_string(i), std::move(r).error()));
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
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    if (Result) Result->AppendJSON(o.Key("result"));
  });
}

std::string FileBasicListResponse::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> FileBasicListResponse::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "FileBasicListResponse", *this);
}

errors::Result<void> FileBasicListResponse::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

Validation FileBasicListResponse::Validate(const FormatRegistry& formats) const {
  return ValidateResult(Result, formats);
}

Validation FileBasicListResponse::ContextValidate(const ValidateContext&,
                                                  const FormatRegistry&) const {
  return {};
}

}  // namespace models
