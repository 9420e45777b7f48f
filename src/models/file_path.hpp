// FilePath: the directory a listing request names, as the client sent it.
// A distinct type over std::string with the JSON form of a string:
//   models::FilePath x{"text"};  x.value is the text.
// Validation always succeeds.
#pragma once

#include <string>

#include "models/model.hpp"

namespace models {

struct FilePath {
  std::string value{};

  bool operator==(const FilePath&) const = default;
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
