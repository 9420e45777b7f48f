/*
 * Route handlers that each await one back-end query through global::App and hand the outcome to
 * the respond helpers. An error becomes the error envelope with success -1, and a value is moved
 * into a response record and marshalled.
 */
#include "server/api/network.hpp"

#include "global/global.hpp"
#include "models/response_network_dhcp.hpp"
#include "models/response_network_status.hpp"
#include "server/api/respond.hpp"

namespace api {

boost::asio::awaitable<void> NetworkStatusGET(engine::Context& ctx) {
  errors::Result<models::NetworkStatus> status = co_await global::App->GetNetworkStatus();
  // co_return ends the handler here, so the error answer is the only one written.
  if (!status) co_return co_await WriteError(ctx, std::move(status).error().message, -1);
  models::ResponseNetworkStatus answer;
  answer.Result = std::move(*status);
  co_await WriteJSON(ctx, answer);
}

boost::asio::awaitable<void> NetworkDhcpGET(engine::Context& ctx) {
  errors::Result<std::vector<models::NetworkDhcp>> clients = co_await global::App->GetNetworkDhcp();
  if (!clients) co_return co_await WriteError(ctx, std::move(clients).error().message, -1);
  models::ResponseNetworkDhcp answer;
  answer.Result = std::move(*clients);  // present even when empty: "result":[]
  co_await WriteJSON(ctx, answer);
}

}  // namespace api
