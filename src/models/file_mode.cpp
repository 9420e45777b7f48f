#include "models/file_mode.hpp"

namespace models {

Validation FileMode::Validate(const FormatRegistry&) const { return {}; }

Validation FileMode::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
