// The system status routes: GET /api/system/memory, /api/system/cpu and
// /api/system/info. Each asks the device back-end once and answers with its
// record, or with its error text and success -1:
//
//   {"result":{"temperature":52,"usage":12}}
//   {"error":"Number of warnings: 1","success":-1}
#pragma once

#include <boost/asio/awaitable.hpp>

#include "pkg/engine/context.hpp"

namespace api {

boost::asio::awaitable<void> SystemMemoryGET(engine::Context& ctx);
boost::asio::awaitable<void> SystemCpuGET(engine::Context& ctx);
boost::asio::awaitable<void> SystemInfoGET(engine::Context& ctx);

}  // namespace api
