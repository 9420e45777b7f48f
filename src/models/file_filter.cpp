#include "models/file_filter.hpp"

namespace models {

Validation FileFilter::Validate(const FormatRegistry&) const { return {}; }

Validation FileFilter::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

}  // namespace models
