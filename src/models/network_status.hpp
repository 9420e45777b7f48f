// NetworkStatus: the network status payload a back-end returns.
// Plain values with the operations listed in models/model.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace models {

// The default route's interface and addresses. "dnsList" is never left out:
// an absent list is written null, an empty one [].
struct NetworkStatus {
  std::string DefaultInterface{};
  std::optional<std::vector<std::string>> DNSList{};
  std::string DNSProto{};
  std::string Gateway{};
  std::string IPV4{};
  std::string IPV6{};
  std::string MacAddr{};
  std::string NetworkInfo{};
  std::string Proto{};

  bool operator==(const NetworkStatus&) const = default;
  std::string MarshalJSON() const;
  void AppendJSON(std::string& out) const;
  std::string MarshalBinary() const;
  errors::Result<void> UnmarshalBinary(std::string_view bytes);
  Validation Validate(const FormatRegistry& formats) const;
  Validation ContextValidate(const ValidateContext& ctx, const FormatRegistry& formats) const;
  void DecodeJSON(json::Decoder& d, const json::Value& v);
};

}  // namespace models
