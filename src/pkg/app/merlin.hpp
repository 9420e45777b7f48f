// The router-firmware back-end: the Linux back-end with the LAN client list
// read from the ARP table ("arp -a"). This is the back-end the agent installs.
#pragma once

#include <string_view>
#include <vector>

#include "pkg/app/linux.hpp"

namespace app {

class Merlin : public Linux {
 public:
  using Linux::Linux;

  // One record per line of "arp -a" with at least four single-space-separated
  // fields: host name, address (in its parentheses) and hardware address from
  // fields 1, 2 and 4. A failure of the command is passed on unchanged.
  Task<std::vector<models::NetworkDhcp>> GetNetworkDhcp() const override;
};

// The record rule above applied to the command's output.
std::vector<models::NetworkDhcp> ParseArp(std::string_view output);

}  // namespace app
