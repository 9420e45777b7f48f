// ModifiedTick: an entry's modification tick text (never set by the listing).
// A distinct type over std::string with the JSON form of a string:
//   models::ModifiedTick x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct ModifiedTick {
  std::string value{};

  bool operator==(const ModifiedTick&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
