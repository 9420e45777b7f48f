// ResponseSystemMemory: the answer of GET /api/system/memory.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/model.hpp"
#include "models/system_memory.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// The memory answer: {"result":{"usage":37}} on success.
// A composed answer: the envelope fields of ResponseJSON, then Result under
// "result". The JSON text is the envelope and {"result":...} merged, envelope
// keys first; with an empty envelope it is {"result":...} alone.
struct ResponseSystemMemory {
  std::string Error{};
  std::int64_t Scope = 0;
  std::int64_t Success = 0;
  std::optional<SystemMemory> Result{};

  bool operator==(const ResponseSystemMemory&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  // Reads the envelope, then "result"; when the second read fails the
  // envelope fields stay set.
  errors::Result<void> UnmarshalJSON(std::string_view text);
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
};

}  // namespace models
