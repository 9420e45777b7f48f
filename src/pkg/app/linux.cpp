#include "pkg/app/linux.hpp"

#include <arpa/inet.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>

#include "pkg/blocking/blocking.hpp"
#include "pkg/host/cpu.hpp"
#include "pkg/host/info.hpp"
#include "pkg/host/memory.hpp"
#include "pkg/host/sensors.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace app {
namespace {

namespace asio = boost::asio;

// An interface address without its prefix. IPv4 addresses, IPv4-mapped IPv6
// ones included, keep their four bytes in v4.
struct Address {
  bool is_v4 = false;
  std::array<unsigned char, 4> v4{};
  in6_addr v6{};
};

// "addr/prefix" with a prefix that fits the family; nullopt otherwise.
std::optional<Address> ParsePrefixed(std::string_view text) {
  std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view bits = text.substr(slash + 1);
  unsigned prefix = 0;
  auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
  if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size()) return std::nullopt;

  std::string addr(text.substr(0, slash));
  Address a;
  if (inet_pton(AF_INET, addr.c_str(), a.v4.data()) == 1) {
    if (prefix > 32) return std::nullopt;
    a.is_v4 = true;
    return a;
  }
  if (inet_pton(AF_INET6, addr.c_str(), &a.v6) != 1 || prefix > 128) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&a.v6)) {
    a.is_v4 = true;
    std::copy(a.v6.s6_addr + 12, a.v6.s6_addr + 16, a.v4.begin());
  }
  return a;
}

bool IsPrivateV4(const Address& a) {
  return a.v4[0] == 10 || (a.v4[0] == 172 && (a.v4[1] & 0xf0) == 16) ||
         (a.v4[0] == 192 && a.v4[1] == 168);
}

// fc00::/7, the unique-local block.
bool IsUniqueLocal(const Address& a) { return !a.is_v4 && (a.v6.s6_addr[0] & 0xfe) == 0xfc; }

std::string V4Text(const Address& a) {
  return std::to_string(a.v4[0]) + "." + std::to_string(a.v4[1]) + "." + std::to_string(a.v4[2]) +
         "." + std::to_string(a.v4[3]);
}

// inet_ntop writes the RFC 5952 form: lower case, longest zero run as "::".
std::string V6Text(const Address& a) {
  char buf[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, &a.v6, buf, sizeof buf) ? buf : "";
}

bool IsDefaultName(std::string_view name) {
  return name == "eth0" || name == "en0" || name == "wan" || name == "wan6";
}

// Truncation toward zero, saturating at the ends of the signed range (a
// plain cast of an out-of-range or NaN value is undefined).
std::int64_t Whole(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

double sum(const std::vector<double>& values) {
  double total = 0;
  for (double v : values) total += v;
  return total;
}

Task<std::vector<models::NetworkDhcp>> Linux::GetNetworkDhcp() const {
  co_return std::vector<models::NetworkDhcp>{};
}

Task<models::NetworkStatus> Linux::GetNetworkStatus() const {
  errors::Result<std::vector<host::Interface>> interfaces = sources_.interfaces();
  if (!interfaces) co_return std::unexpected(std::move(interfaces).error());

  models::NetworkStatus status;
  status.NetworkInfo = "success";
  for (const host::Interface& iface : *interfaces) {
    if (IsDefaultName(iface.name)) {
      status.DefaultInterface = iface.name;
      for (const std::string& text : iface.addrs) {
        std::optional<Address> a = ParsePrefixed(text);
        if (!a) continue;
        if (a->is_v4 && IsPrivateV4(*a)) {
          status.IPV4 = V4Text(*a);
          status.MacAddr = iface.hardware_addr;
          break;
        }
        if (IsUniqueLocal(*a)) status.IPV6 = V6Text(*a);
      }
    }
    if (!status.IPV4.empty()) break;
  }

  // No private address on a known uplink: the first usable IPv4 address of
  // any interface, public or not, so the panel still has one to show.
  if (status.IPV4.empty()) {
    for (const host::Interface& iface : *interfaces) {
      for (const std::string& text : iface.addrs) {
        std::optional<Address> a = ParsePrefixed(text);
        if (a && a->is_v4 && a->v4[0] != 127) {
          status.IPV4 = V4Text(*a);
          break;
        }
      }
      if (!status.IPV4.empty()) break;
    }
  }

  errors::Result<std::string> gateway = host::DefaultGateway(sources_.root);
  if (!gateway) co_return std::unexpected(std::move(gateway).error());
  status.Gateway = std::move(*gateway);
  co_return status;
}

Task<models::SystemCPU> Linux::GetSystemCpu() const {
  std::vector<host::CpuTimes> before = host::ReadCpuTimes(sources_.root);
  // A timer, not a sleep: the I/O thread serves other requests meanwhile.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(10));
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  errors::Result<std::vector<double>> percents =
      host::CpuPercents(before, host::ReadCpuTimes(sources_.root));
  if (!percents) co_return std::unexpected(std::move(percents).error());

  models::SystemCPU cpu;
  if (!percents->empty()) cpu.Usage = Whole(sum(*percents) / static_cast<double>(percents->size()));

  errors::Result<std::vector<double>> readings = host::ReadTemperatures(sources_.root);
  if (!readings) co_return std::unexpected(std::move(readings).error());
  double hottest = 0;
  for (double celsius : *readings) {
    if (celsius > hottest) hottest = celsius;  // NaN never compares greater
  }
  cpu.Temperature = Whole(hottest);
  co_return cpu;
}

Task<models::SystemInfo> Linux::GetSystemInfo() const {
  errors::Result<host::Info> info = host::ReadInfo(sources_.root);
  if (!info) co_return std::unexpected(std::move(info).error());
  models::SystemInfo out;
  out.Arch = std::move(info->arch);
  out.Date = timefmt::TimeText(std::time(nullptr));
  out.Hostname = std::move(info->hostname);
  out.KernelVersion = std::move(info->kernel_version);
  out.Os = "linux";
  out.Platform = std::move(info->platform.name);
  out.PlatformVersion = std::move(info->platform.version);
  out.Uptime = info->uptime;
  co_return out;
}

Task<models::SystemMemory> Linux::GetSystemMemory() const {
  errors::Result<host::Memory> memory = host::ReadMemory(sources_.root);
  if (!memory) co_return std::unexpected(std::move(memory).error());
  models::SystemMemory out;
  if (memory->total != 0) {
    out.Usage = Whole(static_cast<double>(memory->used) / static_cast<double>(memory->total) * 100);
  }
  co_return out;
}

Task<void> Linux::Reboot() const {
  // Only `this` is captured: g++ 12 destroys a closure with non-trivial
  // captures twice when it is a temporary inside a co_await expression.
  terminal::Output result = co_await blocking::Run([this] { return sources_.run("reboot", {}); });
  if (result.error) co_return std::unexpected(std::move(*result.error));
  co_return errors::Result<void>{};
}

}  // namespace app
