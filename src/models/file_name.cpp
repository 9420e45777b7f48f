/*
 * Validation for FileName: both checks accept any name, empty or not, and return success.
 */
#include "models/file_name.hpp"

namespace models {

Validation FileName::Validate(const FormatRegistry&) const { return {}; }

Validation FileName::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
