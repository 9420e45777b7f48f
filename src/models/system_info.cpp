/*
 * Writes and reads the host identity record: seven strings and an unsigned uptime, one key per
 * field in alphabetical order. MarshalBinary returns the JSON text, UnmarshalBinary goes through
 * UnmarshalRecord, and both validations succeed whatever the values.
 */
#include "models/system_info.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string SystemInfo::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void SystemInfo::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.String("arch", Arch);
  o.String("date", Date);
  o.String("hostname", Hostname);
  o.String("kernelVersion", KernelVersion);
  o.String("os", Os);
  o.String("platform", Platform);
  o.String("platformVersion", PlatformVersion);
  // Uptime is this record's one unsigned field, so it takes Uint where the other records' integers
  // take Int.
  o.Uint("uptime", Uptime);
  o.Close();
}

std::string SystemInfo::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> SystemInfo::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation SystemInfo::Validate(const FormatRegistry&) const { return {}; }

Validation SystemInfo::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void SystemInfo::DecodeJSON(json::Decoder& d, const json::Value& v) {
  // Each key's position is its case number below, from arch at 0 to uptime at 7; keep the two in
  // step when adding a key.
  static constexpr std::string_view kKeys[] = {
      "arch", "date", "hostname", "kernelVersion", "os", "platform", "platformVersion", "uptime"};
  d.Object(v, "SystemInfo", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Arch);
        break;
      case 1:
        d.Read(m, Date);
        break;
      case 2:
        d.Read(m, Hostname);
        break;
      case 3:
        d.Read(m, KernelVersion);
        break;
      case 4:
        d.Read(m, Os);
        break;
      case 5:
        d.Read(m, Platform);
        break;
      case 6:
        d.Read(m, PlatformVersion);
        break;
      case 7:
        d.Read(m, Uptime);
        break;
    }
  });
}

}  // namespace models
