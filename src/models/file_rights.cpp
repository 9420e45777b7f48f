/*
 * Validation for FileRights: both checks accept any text and return success.
 */
#include "models/file_rights.hpp"

namespace models {

Validation FileRights::Validate(const FormatRegistry&) const { return {}; }

Validation FileRights::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
