// SystemInfo: the system information payload a back-end returns.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// The host's identity: architecture, local time text, names, versions and
// uptime in seconds.
struct SystemInfo {
  std::string Arch{};
  std::string Date{};
  std::string Hostname{};
  std::string KernelVersion{};
  std::string Os{};
  std::string Platform{};
  std::string PlatformVersion{};
  std::uint64_t Uptime = 0;

  bool operator==(const SystemInfo&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

}  // namespace models
