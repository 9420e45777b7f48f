/*
 * Validation for FileSize: both checks accept any text, digits or not.
 */
#include "models/file_size.hpp"

namespace models {

Validation FileSize::Validate(const FormatRegistry&) const { return {}; }

Validation FileSize::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
