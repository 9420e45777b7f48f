// The device back-end: the one seam between the HTTP API and the device.
// Every status endpoint calls one operation of the process-wide back-end and
// answers with what it yields; a failure carries the text the client sees.
//
//   errors::Result<models::SystemCPU> cpu = co_await app.GetSystemCpu();
//
// Operations are coroutines because some of them wait (the CPU sampling
// window) or run a child process; they keep no state between calls and may run
// concurrently from any number of handlers.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <vector>

#include "models/network_dhcp.hpp"
#include "models/network_status.hpp"
#include "models/system_cpu.hpp"
#include "models/system_info.hpp"
#include "models/system_memory.hpp"
#include "pkg/errors/errors.hpp"

namespace app {

template <class T>
using Task = boost::asio::awaitable<errors::Result<T>>;

class Apper {
 public:
  virtual ~Apper() = default;

  // The LAN clients; a present list, possibly empty.
  virtual Task<std::vector<models::NetworkDhcp>> GetNetworkDhcp() const = 0;
  virtual Task<models::NetworkStatus> GetNetworkStatus() const = 0;
  virtual Task<models::SystemCPU> GetSystemCpu() const = 0;
  virtual Task<models::SystemInfo> GetSystemInfo() const = 0;
  virtual Task<models::SystemMemory> GetSystemMemory() const = 0;
  virtual Task<void> Reboot() const = 0;
};

}  // namespace app
