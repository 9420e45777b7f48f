// NetworkDhcp: one LAN client as a back-end returns it.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// One LAN client.
struct NetworkDhcp {
  std::string Expires{};
  std::string Hostname{};
  std::string IPAddr{};
  std::string MacAddr{};

  bool operator==(const NetworkDhcp&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

}  // namespace models
