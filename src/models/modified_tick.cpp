/*
 * Reports ModifiedTick as valid in both checks without ever reading its text.
 */
#include "models/modified_tick.hpp"

namespace models {

Validation ModifiedTick::Validate(const FormatRegistry&) const { return {}; }

Validation ModifiedTick::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
