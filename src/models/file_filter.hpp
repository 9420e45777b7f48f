// FileFilter: the "filter" of a listing request (read, never used).
// A distinct type over std::string with the JSON form of a string:
//   models::FileFilter x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct FileFilter {
  std::string value{};

  bool operator==(const FileFilter&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
