// The network readers: the interface list (names, hardware addresses and
// "addr/prefix" texts) and the default gateway from the kernel's route table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace host {

struct Interface {
  std::string name;
  // Bytes as two lower-case hex digits joined by ':' ("0a:1b:2c:3d:4e:5f");
  // empty without a hardware address, for all-zero ones and for tunnels, whose
  // link address is an IP endpoint.
  std::string hardware_addr;
  // "192.168.1.1/24", "fd00::2/64", in the order the system lists them.
  std::vector<std::string> addrs;
};

// The system's interfaces in its own order. Fails with the system's text.
errors::Result<std::vector<Interface>> Interfaces();

// The gateway of the first default route in <root>/proc/net/route, as dotted
// decimal ("192.168.1.1"; "0.0.0.0" for a default route without gateway).
// Fails with "Can't access PATH", "Can't read PATH", "Invalid linux route
// file", "invalid row \"...\" in route file: doesn't have 11 fields",
// "interface with default destination not found" or
// "parsing default interface address field hex \"...\": ...".
errors::Result<std::string> DefaultGateway(std::string_view root = "/");

}  // namespace host
