/*
 * Checks an entry type against kValues ("file" or "dir") and gives owned copies of a type. A miss
 * becomes a code 606 error; ContextValidate makes no check.
 */
#include "models/file_type.hpp"

#include <algorithm>

namespace models {

Validation FileType::Validate(const FormatRegistry&) const {
  // Case-sensitive, so "DIR" or "link" fails; an empty value fails here but is skipped by
  // CheckProperty.
  if (std::find(kValues.begin(), kValues.end(), value) != kValues.end()) return {};
  return std::unexpected(ValidationError::EnumFailed(value, kValues));
}

Validation FileType::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

std::unique_ptr<FileType> FileType::Pointer() const { return std::make_unique<FileType>(*this); }

}  // namespace models
