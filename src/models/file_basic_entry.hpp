// FileBasicEntry: one entry of a directory listing.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/file_mode.hpp"
#include "models/file_name.hpp"
#include "models/file_rights.hpp"
#include "models/file_size.hpp"
#include "models/file_type.hpp"
#include "models/icon_type.hpp"
#include "models/model.hpp"
#include "models/modified_tick.hpp"
#include "models/modified_time.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// One entry of a directory listing. Every key is left out when empty, so a
// regular file with mode 0 has no "mode".
struct FileBasicEntry {
  std::string DisplayName{};
  models::FileType FileType{};
  models::IconType IconType{};
  std::string Link{};
  models::FileMode Mode{};
  models::ModifiedTick ModifiedTick{};
  models::ModifiedTime ModifiedTime{};
  models::FileName Name{};
  bool Readonly = false;
  models::FileRights Rights{};
  std::string RootPath{};
  models::FileSize Size{};
  std::string TimeTag{};

  bool operator==(const FileBasicEntry&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

}  // namespace models
