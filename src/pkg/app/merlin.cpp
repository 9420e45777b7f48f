#include "pkg/app/merlin.hpp"

#include "pkg/blocking/blocking.hpp"

namespace app {

Task<std::vector<models::NetworkDhcp>> Merlin::GetNetworkDhcp() const {
  // Only `this` is captured (see Linux::Reboot).
  terminal::Output result = co_await blocking::Run([this] { return sources().run("arp", {"-a"}); });
  // Whatever a failed command printed is not trusted as a client list.
  if (result.error) co_return std::unexpected(std::move(*result.error));
  co_return ParseArp(result.out);
}

std::vector<models::NetworkDhcp> ParseArp(std::string_view output) {
  std::vector<models::NetworkDhcp> clients;
  // Every separator counts on its own: "? (10.0.0.2) at 0a:..." gives
  // "?", "(10.0.0.2)", "at", "0a:...", and doubled spaces give empty fields.
  for (std::size_t start = 0; start <= output.size();) {
    std::size_t nl = output.find('\n', start);
    std::string_view line = output.substr(start, nl - start);
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
      std::size_t sp = line.find(' ', pos);
      fields.push_back(line.substr(pos, sp - pos));
      if (sp == std::string_view::npos) break;
      pos = sp + 1;
    }
    if (fields.size() >= 4) {
      models::NetworkDhcp client;
      client.Hostname = fields[0];
      client.IPAddr = fields[1];
      client.MacAddr = fields[3];
      clients.push_back(std::move(client));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return clients;
}

}  // namespace app
