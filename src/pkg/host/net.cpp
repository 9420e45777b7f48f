/*
 * Lists network interfaces with their link-layer and IP addresses from getifaddrs, and finds the
 * IPv4 default gateway in <root>/proc/net/route. Interfaces groups getifaddrs entries by name,
 * filling hardware_addr with HardwareText for AF_PACKET entries and adding "addr/prefix" text from
 * AddressText for IPv4 and IPv6 entries. DefaultGateway splits the route table on tabs after its
 * header and converts the first row with zero destination and mask.
 */
#include "pkg/host/net.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <netinet/in.h>

#include <bit>
#include <cerrno>
#include <cstdint>

#include "pkg/host/files.hpp"
#include "pkg/strutil/strutil.hpp"

namespace host {
namespace {

// IP tunnels report their endpoint address where a hardware address would be.
bool IsTunnelEndpoint(unsigned short type, std::size_t len) {
  // Only the IPv4 tunnel types are matched at 4 bytes and only the IPv6 ones at 16.
  if (len == 4) return type == ARPHRD_TUNNEL || type == ARPHRD_IPGRE || type == ARPHRD_SIT;
  if (len == 16) return type == ARPHRD_TUNNEL6 || type == ARPHRD_IP6GRE;
  return false;
}

std::string HardwareText(const sockaddr_ll& ll) {
  // The length is capped at the sll_addr array size, so an oversized sll_halen never reads past
  // it.
  std::size_t len = std::min<std::size_t>(ll.sll_halen, sizeof ll.sll_addr);
  if (IsTunnelEndpoint(ll.sll_hatype, len)) return {};
  bool nonzero = false;
  for (std::size_t i = 0; i < len; ++i) nonzero |= ll.sll_addr[i] != 0;
  // An all-zero address, as on loopback, gives empty text.
  if (!nonzero) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < len; ++i) {
    if (i > 0) text += ':';
    text += kHex[ll.sll_addr[i] >> 4];
    text += kHex[ll.sll_addr[i] & 15];
  }
  return text;
}

int PrefixLength(const unsigned char* mask, std::size_t len) {
  int bits = 0;
  for (std::size_t i = 0; i < len; ++i) bits += std::popcount(mask[i]);
  return bits;
}

// "addr/prefix" of an IPv4 or IPv6 entry; empty for other families.
std::string AddressText(const ifaddrs& ifa) {
  char buf[INET6_ADDRSTRLEN];
  int family = ifa.ifa_addr->sa_family;
  int prefix;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(ifa.ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) return {};
    auto* mask = reinterpret_cast<const sockaddr_in*>(ifa.ifa_netmask);
    // A missing netmask gives the full prefix: 32 here, 128 for IPv6.
    prefix = mask ? PrefixLength(reinterpret_cast<const unsigned char*>(&mask->sin_addr), 4) : 32;
  } else if (family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(ifa.ifa_addr);
    if (!inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf)) return {};
    auto* mask = reinterpret_cast<const sockaddr_in6*>(ifa.ifa_netmask);
    prefix = mask ? PrefixLength(mask->sin6_addr.s6_addr, 16) : 128;
  } else {
    return {};
  }
  return std::string(buf) + "/" + std::to_string(prefix);
}

}  // namespace

errors::Result<std::vector<Interface>> Interfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errors::Fail("getifaddrs: " + errors::ErrnoText(errno));
  // getifaddrs gives the link entries first, in index order, then the
  // addresses; interfaces keep the order of their first entry.
  std::vector<Interface> out;
  for (ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
    if (ifa->ifa_name == nullptr) continue;
    Interface* iface = nullptr;
    // A linear search by name; later entries for an interface join the one already created.
    for (Interface& known : out) {
      if (known.name == ifa->ifa_name) iface = &known;
    }
    // The pointer is used only in this iteration, before any later emplace_back can move the
    // vector.
    if (iface == nullptr) iface = &out.emplace_back(Interface{ifa->ifa_name, {}, {}});
    // An entry without an address still creates the interface.
    if (ifa->ifa_addr == nullptr) continue;
    if (ifa->ifa_addr->sa_family == AF_PACKET) {
      iface->hardware_addr = HardwareText(*reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr));
    } else if (std::string text = AddressText(*ifa); !text.empty()) {
      iface->addrs.push_back(std::move(text));
    }
  }
  freeifaddrs(list);
  return out;
}

errors::Result<std::string> DefaultGateway(std::string_view root) {
  std::string path = Under(root, "proc/net/route");
  errors::Result<std::string> text = ReadFile(path);
  if (!text) {
    // The prefix of ReadFile's message tells an open failure apart from a read failure.
    return errors::Fail(
        (text.error().message.starts_with("open ") ? "Can't access " : "Can't read ") + path);
  }
  std::vector<std::string_view> lines = Lines(*text);
  if (lines.empty()) return errors::Fail("Invalid linux route file");
  // Starts at 1 to skip the header line.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string_view> fields;
    for (std::string_view rest = lines[i];;) {
      std::size_t tab = rest.find('\t');
      fields.push_back(rest.substr(0, tab));
      if (tab == std::string_view::npos) break;
      rest.remove_prefix(tab + 1);
    }
    // A short row fails the whole lookup, even when a valid default row comes later.
    if (fields.size() < 11) {
      return errors::Fail("invalid row " + strutil::Quote(lines[i]) +
                          " in route file: doesn't have 11 fields");
    }
    // Field 1 is the destination and field 7 the mask; both must be all zero.
    if (fields[1] != "00000000" || fields[7] != "00000000") continue;
    // Limiting to 32 bits rejects values like "1FFFFFFFF".
    errors::Result<std::uint64_t> gw = ParseUnsigned(fields[2], 16, 32);
    if (!gw) {
      return errors::Fail("parsing default interface address field hex " +
                          strutil::Quote(fields[2]) + ": " + gw.error().message);
    }
    // The kernel writes the address in host (little-endian) byte order.
    std::uint32_t v = static_cast<std::uint32_t>(*gw);
    // 0x0101A8C0 gives bytes C0, A8, 01, 01 from low to high, which is 192.168.1.1.
    return std::to_string(v & 0xff) + "." + std::to_string((v >> 8) & 0xff) + "." +
           std::to_string((v >> 16) & 0xff) + "." + std::to_string(v >> 24);
  }
  return errors::Fail("interface with default destination not found");
}

}  // namespace host
