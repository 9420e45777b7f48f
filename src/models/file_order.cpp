/*
 * Checks a listing order against its fixed set of allowed words and gives owned copies of an
 * order. Validate searches kValues and reports a miss as a code 606 error; ContextValidate makes
 * no check.
 */
#include "models/file_order.hpp"

#include <algorithm>

namespace models {

Validation FileOrder::Validate(const FormatRegistry&) const {
  // Exact, case-sensitive match by linear search, so "Date" fails; an empty text also fails here,
  // although CheckProperty skips empty values before calling.
  if (std::find(kValues.begin(), kValues.end(), value) != kValues.end()) return {};
  return std::unexpected(ValidationError::EnumFailed(value, kValues));
}

Validation FileOrder::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

std::unique_ptr<FileOrder> FileOrder::Pointer() const { return std::make_unique<FileOrder>(*this); }

}  // namespace models
