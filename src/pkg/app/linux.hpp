// The back-end for any Linux host: every call gathers its values afresh from
// /proc, /sys, /etc, uname, sysinfo and the interface list, and nothing is kept
// between calls. The LAN client list is empty here (Merlin fills it).
//
//   app::Linux live;                                    // reads the host
//   app::Linux fixture({.root = dir, .interfaces = fake, .run = fake_run});
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/app/app.hpp"
#include "pkg/host/net.hpp"
#include "pkg/terminal/terminal.hpp"

namespace app {

// Where a back-end reads the device. The defaults read the live host; tests
// point root at a fixture tree and replace the two sources that are not files.
struct Sources {
  std::string root = "/";
  std::function<errors::Result<std::vector<host::Interface>>()> interfaces = host::Interfaces;
  std::function<terminal::Output(std::string_view, const std::vector<std::string>&)> run =
      terminal::Run;
};

class Linux : public Apper {
 public:
  Linux() = default;
  explicit Linux(Sources sources) : sources_(std::move(sources)) {}

  Task<std::vector<models::NetworkDhcp>> GetNetworkDhcp() const override;
  Task<models::NetworkStatus> GetNetworkStatus() const override;
  // Holds the caller for the 10 ms sampling window (a timer, not a sleep).
  Task<models::SystemCPU> GetSystemCpu() const override;
  Task<models::SystemInfo> GetSystemInfo() const override;
  Task<models::SystemMemory> GetSystemMemory() const override;
  // Runs "reboot" off the I/O threads; its output is dropped.
  Task<void> Reboot() const override;

 protected:
  const Sources& sources() const { return sources_; }

 private:
  Sources sources_;
};

// Adds the values up in list order.
double sum(const std::vector<double>& values);

}  // namespace app
