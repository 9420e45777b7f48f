#include "models/file_basic_list_request.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string FileBasicListRequest::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void FileBasicListRequest::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("filter", Filter.value);
  o.String("order", Order.value);
  o.String("orderBy", OrderBy);
  o.String("path", Path.value);
  o.String("search", Search);
  o.Bool("showHidden", ShowHidden);
  o.Close();
}

std::string FileBasicListRequest::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> FileBasicListRequest::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation FileBasicListRequest::Validate(const FormatRegistry& formats) const {
  std::vector<ValidationError> failures;
  CheckProperty(failures, "order", Order, formats);
  if (!failures.empty()) return std::unexpected(ValidationError::Composite(std::move(failures)));
  return {};
}

Validation FileBasicListRequest::ContextValidate(const ValidateContext&,
                                                 const FormatRegistry&) const {
  return {};
}

void FileBasicListRequest::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {"filter", "order",  "orderBy",
                                               "path",   "search", "showHidden"};
  d.Object(v, "FileBasicListRequest", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Filter.value);
        break;
      case 1:
        d.Read(m, Order.value);
        break;
      case 2:
        d.Read(m, OrderBy);
        break;
      case 3:
        d.Read(m, Path.value);
        break;
      case 4:
        d.Read(m, Search);
        break;
      case 5:
        d.Read(m, ShowHidden);
        break;
    }
  });
}

}  // namespace models
