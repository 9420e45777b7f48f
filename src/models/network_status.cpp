/*
 * Writes and reads the network status record as a JSON object with one key per field, in
 * alphabetical order on both sides. Only dnsList is not a plain string: it is an optional list
 * written through AppendList, with json::AppendString for each entry. Marshalling goes through
 * AppendJSON, the binary form is the same JSON text, and both validations succeed whatever the
 * values.
 */
#include "models/network_status.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string NetworkStatus::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void NetworkStatus::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("defaultInterface", DefaultInterface);
  // The optional list is passed whole, present or not, so whether dnsList comes out as null or []
  // is decided by AppendList, not by this method.
  AppendList(o.Key("dnsList"), DNSList, json::AppendString);
  o.String("dnsProto", DNSProto);
  o.String("gateway", Gateway);
  o.String("ipv4", IPV4);
  o.String("ipv6", IPV6);
  o.String("macAddr", MacAddr);
  o.String("networkInfo", NetworkInfo);
  o.String("proto", Proto);
  o.Close();
}

std::string NetworkStatus::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> NetworkStatus::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation NetworkStatus::Validate(const FormatRegistry&) const { return {}; }

Validation NetworkStatus::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void NetworkStatus::DecodeJSON(json::Decoder& d, const json::Value& v) {
  // Indices 0 to 8 here are the case labels in the switch below; keep the two in step when adding
  // a key.
  static constexpr std::string_view kKeys[] = {"defaultInterface", "dnsList",     "dnsProto",
                                               "gateway",          "ipv4",        "ipv6",
                                               "macAddr",          "networkInfo", "proto"};
  d.Object(v, "NetworkStatus", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, DefaultInterface);
        break;
      case 1:
        d.Read(m, DNSList);
        break;
      case 2:
        d.Read(m, DNSProto);
        break;
      case 3:
        d.Read(m, Gateway);
        break;
      case 4:
        d.Read(m, IPV4);
        break;
      case 5:
        d.Read(m, IPV6);
        break;
      case 6:
        d.Read(m, MacAddr);
        break;
      case 7:
        d.Read(m, NetworkInfo);
        break;
      case 8:
        d.Read(m, Proto);
        break;
    }
  });
}

}  // namespace models
