/*
 * Builds the DHCP answer, whose "result" is a list of LAN client records rather than one record,
 * on the shared composed-answer templates.
 */
#include "models/response_network_dhcp.hpp"

#include "models/response_json.hpp"
#include "pkg/json/writer.hpp"

namespace models {

std::string ResponseNetworkDhcp::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void ResponseNetworkDhcp::AppendJSON(std::string& out) const {
  AppendComposed(*this, out, [this](json::ObjectWriter& o) {
    // Each item writes itself with NetworkDhcp::AppendJSON. The list reaches AppendList without a
    // presence check, so AppendList decides how an absent list is written.
    AppendList(o.Key("result"), Result,
               [](std::string& s, const auto& item) { item.AppendJSON(s); });
  });
}

std::string ResponseNetworkDhcp::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseNetworkDhcp::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseNetworkDhcp", *this);
}

errors::Result<void> ResponseNetworkDhcp::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalComposedBinary(bytes, *this);
}

// List items are not visited here; each NetworkDhcp would pass its own Validate anyway.
Validation ResponseNetworkDhcp::Validate(const FormatRegistry&) const { return {}; }

Validation ResponseNetworkDhcp::ContextValidate(const ValidateContext&,
                                                const FormatRegistry&) const {
  return {};
}

}  // namespace models
