// The network status routes: GET /api/network/status and /api/network/dhcp.
// Each asks the device back-end once and answers with its record, or with its
// error text and success -1. The client list is always a present array:
//
//   {"result":[{"hostname":"?","ipAddr":"(192.168.1.23)","macAddr":"0a:..."}]}
//   {"result":[]}
#pragma once

#include <boost/asio/awaitable.hpp>

#include "pkg/engine/context.hpp"

namespace api {

boost::asio::awaitable<void> NetworkStatusGET(engine::Context& ctx);
boost::asio::awaitable<void> NetworkDhcpGET(engine::Context& ctx);

}  // namespace api
