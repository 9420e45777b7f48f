// Opening the listening socket for "host:port": address parsing, name
// resolution and the socket options the server relies on (address reuse,
// close-on-exec, dual-stack wildcard).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace engine {

struct Listener {
  int fd = -1;            // non-blocking, close-on-exec, listening
  int family = 0;         // AF_INET or AF_INET6
  std::uint16_t port = 0;  // the bound port (a free one when 0 was asked for)
  std::string text;       // "0.0.0.0:9932", "[::1]:80", ":9932", for messages
};

// Errors read like "listen tcp 0.0.0.0:9932: bind: address already in use",
// "listen tcp: address ::1:9932: too many colons in address",
// "listen tcp: address -5: invalid port", "listen tcp: lookup h: no such host".
errors::Result<Listener> Listen(std::string_view address);

// The address text of a socket address, IPv4-mapped IPv6 shown as IPv4.
std::string IPText(const void* sockaddr);

}  // namespace engine
