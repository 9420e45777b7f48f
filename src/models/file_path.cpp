/*
 * Validation for FilePath: both checks accept any path and return success.
 */
#include "models/file_path.hpp"

namespace models {

Validation FilePath::Validate(const FormatRegistry&) const { return {}; }

Validation FilePath::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
