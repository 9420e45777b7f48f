/*
 * Writes one LAN client record as a JSON object and reads it back. MarshalJSON and MarshalBinary
 * both build their text through AppendJSON, so the binary form is the JSON text. UnmarshalBinary
 * hands the bytes to the shared UnmarshalRecord, and DecodeJSON maps each known key to its field;
 * both validations report success.
 */
#include "models/network_dhcp.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string NetworkDhcp::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void NetworkDhcp::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("expires", Expires);
  o.String("hostname", Hostname);
  o.String("ipAddr", IPAddr);
  o.String("macAddr", MacAddr);
  o.Close();
}

std::string NetworkDhcp::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> NetworkDhcp::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation NetworkDhcp::Validate(const FormatRegistry&) const { return {}; }

Validation NetworkDhcp::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void NetworkDhcp::DecodeJSON(json::Decoder& d, const json::Value& v) {
  // A key's position in this array is the field number the switch below receives, so adding or
  // moving a key means renumbering its case to match.
  static constexpr std::string_view kKeys[] = {"expires", "hostname", "ipAddr", "macAddr"};
  d.Object(v, "NetworkDhcp", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Expires);
        break;
      case 1:
        d.Read(m, Hostname);
        break;
      case 2:
        d.Read(m, IPAddr);
        break;
      case 3:
        d.Read(m, MacAddr);
        break;
    }
  });
}

}  // namespace models
