/*
 * Writes and reads the memory record, a single integer usage, as a JSON object such as
 * {"usage":37}. The binary form is the same text, and validation accepts any value.
 */
#include "models/system_memory.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string SystemMemory::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void SystemMemory::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.Int("usage", Usage);
  o.Close();
}

std::string SystemMemory::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> SystemMemory::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation SystemMemory::Validate(const FormatRegistry&) const { return {}; }

Validation SystemMemory::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void SystemMemory::DecodeJSON(json::Decoder& d, const json::Value& v) {
  static constexpr std::string_view kKeys[] = {"usage"};
  // With one key, the field index is unused and any match fills Usage.
  d.Object(v, "SystemMemory", kKeys, [&](std::size_t, const json::Value& m) { d.Read(m, Usage); });
}

}  // namespace models
