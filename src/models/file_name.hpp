// FileName: a directory entry's name, bytes as the directory holds them.
// A distinct type over std::string with the JSON form of a string:
//   models::FileName x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct FileName {
  std::string value{};

  bool operator==(const FileName&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
