/*
 * Reports ModifiedTime as valid in both checks; neither looks at the time text.
 */
#include "models/modified_time.hpp"

namespace models {

Validation ModifiedTime::Validate(const FormatRegistry&) const { return {}; }

Validation ModifiedTime::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
