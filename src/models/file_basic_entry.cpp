#include "models/file_basic_entry.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string FileBasicEntry::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void FileBasicEntry::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("displayName", DisplayName);
  o.String("fileType", FileType.value);
  o.String("iconType", IconType.value);
  o.String("link", Link);
  o.Int("mode", Mode.value);
  o.String("modifiedTick", ModifiedTick.value);
  o.String("modifiedTime", ModifiedTime.value);
  o.String("name", Name.value);
  o.Bool("readonly", Readonly);
  o.String("rights", Rights.value);
  o.String("rootPath", RootPath);
  o.String("size", Size.value);
  o.String("timeTag", TimeTag);
  o.Close();
}

std::string FileBasicEntry::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> FileBasicEntry::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation FileBasicEntry::Validate(const FormatRegistry& formats) const {
  std::vector<ValidationError> failures;
  CheckProperty(failures, "fileType", FileType, formats);
  CheckProperty(failures, "iconType", IconType, formats);
  if (!failures.empty()) return std::unexpected(ValidationError::Composite(std::move(failures)));
  return {};
}

Validation FileBasicEntry::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void FileBasicEntry::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {
      "displayName", "fileType", "iconType", "link",     "mode", "modifiedTick", "modifiedTime",
      "name",        "readonly", "rights",   "rootPath", "size", "timeTag"};
  d.Object(v, "FileBasicEntry", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, DisplayName);
        break;
      case 1:
        d.Read(m, FileType.value);
        break;
      case 2:
        d.Read(m, IconType.value);
        break;
      case 3:
        d.Read(m, Link);
        break;
      case 4:
        d.Read(m, Mode.value);
        break;
      case 5:
        d.Read(m, ModifiedTick.value);
        break;
      case 6:
        d.Read(m, ModifiedTime.value);
        break;
      case 7:
        d.Read(m, Name.value);
        break;
      case 8:
        d.Read(m, Readonly);
        break;
      case 9:
        d.Read(m, Rights.value);
        break;
      case 10:
        d.Read(m, RootPath);
        break;
      case 11:
        d.Read(m, Size.value);
        break;
      case 12:
        d.Read(m, TimeTag);
        break;
    }
  });
}

}  // namespace models
