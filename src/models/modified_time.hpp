// ModifiedTime: an entry's local modification time, "2024-05-01 08:30:00".
// A distinct type over std::string with the JSON form of a string:
//   models::ModifiedTime x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct ModifiedTime {
  std::string value{};

  bool operator==(const ModifiedTime&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
