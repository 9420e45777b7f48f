/*
 * Checks an icon class against the six words in kValues and gives owned copies of a class. A miss
 * becomes a code 606 error; ContextValidate makes no check.
 */
#include "models/icon_type.hpp"

#include <algorithm>

namespace models {

Validation IconType::Validate(const FormatRegistry&) const {
  // Exact match only: "pdf" or "Doc" fails, with all six allowed words listed in the message.
  if (std::find(kValues.begin(), kValues.end(), value) != kValues.end()) return {};
  return std::unexpected(ValidationError::EnumFailed(value, kValues));
}

Validation IconType::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

std::unique_ptr<IconType> IconType::Pointer() const { return std::make_unique<IconType>(*this); }

}  // namespace models
