// FileMode: an entry's type and permission flags as one integer (bit 31
// directory, 27 symbolic link, ..., 0-8 rwxrwxrwx).
// A distinct type over std::int64_t with the JSON form of an integer:
//   models::FileMode m{420};  m.value is the integer.
// Validation always succeeds.
#pragma once

#include <cstdint>

#include "models/model.hpp"

namespace models {

struct FileMode {
  std::int64_t value = 0;

  bool operator==(const FileMode&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
