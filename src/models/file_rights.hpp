// FileRights: an entry's rights text (never set by the listing).
// A distinct type over std::string with the JSON form of a string:
//   models::FileRights x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct FileRights {
  std::string value{};

  bool operator==(const FileRights&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
