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
  const std::string envelope = ResponseJSON{Error, Scope, Success}.MarshalJSON();
  std::string result;
  {
    json::ObjectWriter o(result);
    AppendList(o.Key("result"), Result,
               [](std::string& s, const auto& item) { item.AppendJSON(s); });
    o.Close();
  }
  out += json::Merge({envelope, result});
}

std::string ResponseNetworkDhcp::MarshalBinary() const { return MarshalJSON(); }

errors::Result<void> ResponseNetworkDhcp::UnmarshalJSON(std::string_view text) {
  return UnmarshalComposed(text, "ResponseNetworkDhcp", *this);
}

errors::Result<void> ResponseNetworkDhcp::UnmarshalBinary(std::string_view bytes) {
  ResponseNetworkDhcp fresh;
  if (errors::Result<void> r = fresh.UnmarshalJSON(TrimNUL(bytes)); !r) return r;
  *this = std::move(fresh);
  return {};
}

Validation ResponseNetworkDhcp::Validate(const FormatRegistry&) const { return {}; }

Validation ResponseNetworkDhcp::ContextValidate(const ValidateContext&,
                                                const FormatRegistry&) const {
  return {};
}

}  // namespace models
