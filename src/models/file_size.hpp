// FileSize: an entry's size as a decimal text, e.g. "1234".
// A distinct type over std::string with the JSON form of a string:
//   models::FileSize x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct FileSize {
  std::string value{};

  bool operator==(const FileSize&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
