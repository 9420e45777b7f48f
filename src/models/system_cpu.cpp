/*
 * Writes and reads the CPU record as a JSON object of two integers, temperature and usage, written
 * with o.Int. Reading goes through UnmarshalRecord and DecodeJSON. The binary form is the JSON
 * text, and validation puts no range on either value.
 */
#include "models/system_cpu.hpp"

#include "pkg/json/writer.hpp"

namespace models {

std::string SystemCPU::MarshalJSON() const {
  std::string out;
  AppendJSON(out);
  return out;
}

void SystemCPU::AppendJSON(std::string& out) const {
  json::ObjectWriter o(out);
  o.Int("temperature", Temperature);
  o.Int("usage", Usage);
  o.Close();
}

std::string SystemCPU::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> SystemCPU::UnmarshalBinary(std::string_view bytes) {
  return UnmarshalRecord(bytes, *this);
}

Validation SystemCPU::Validate(const FormatRegistry&) const { return {}; }

Validation SystemCPU::ContextValidate(const ValidateContext&, const FormatRegistry&) const {
  return {};
}

void SystemCPU::DecodeJSON(json::Decoder& d, const json::Value& v) {
  // Index 0 is temperature and index 1 is usage, as in the switch.
  static constexpr std::string_view kKeys[] = {"temperature", "usage"};
  d.Object(v, "SystemCPU", kKeys, [&](std::size_t field, const json::Value& m) {
    switch (field) {
      case 0:
        d.Read(m, Temperature);
        break;
      case 1:
        d.Read(m, Usage);
        break;
    }
  });
}

}  // namespace models
