// FileType: how the panel shows an entry, as a folder or as a file.
// A distinct type over std::string with the JSON form of a string:
//   models::FileType x{"file"};  x.value is the text;
//   models::FileType{std::string(FileType::kFile)} from a constant.
// Validate accepts exactly the values of kValues (case-sensitive) and
// otherwise fails with "... should be one of [file dir]".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "models/model.hpp"

namespace models {

struct FileType {
  static constexpr std::string_view kFile = "file";
  static constexpr std::string_view kDir = "dir";
  // The allowed values, in the order validation messages list them.
  static constexpr std::array<std::string_view, 2> kValues{kFile, kDir};

  std::string value{};

  bool operator==(const FileType&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  // A new copy of the value.
  std::unique_ptr<FileType> Pointer() const;
};

}  // namespace models
