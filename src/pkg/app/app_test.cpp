/*
 * Exercises the Linux and Merlin back-ends without a real device. Each TreeTest case writes a
 * fixture tree with Make under root_, and At() points Sources.root at it. The status and command
 * tests replace the interface list and the command runner with lambdas. Await drives each back-end
 * coroutine to completion on its own io_context, so every check reads like synchronous code.
 * Parameterised suites pair an input with the expected model fields, and the failure tests check
 * that error messages reach the caller unchanged; LiveHostTest alone reads the machine running the
 * tests.
 */
#include "pkg/app/linux.hpp"
#include "pkg/app/merlin.hpp"
#include "pkg/host/testing/tree_test_base.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

namespace app {
namespace {

namespace asio = boost::asio;

// Runs one operation to completion on a fresh I/O context.
template <class T>
errors::Result<T> Await(Task<T> task) {
  // The io_context is local to this call, so run() returns once the single spawned coroutine has
  // finished and result has been set; task is captured by reference, which holds because this
  // frame outlives run().
  asio::io_context io;
  std::optional<errors::Result<T>> result;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { result.emplace(co_await std::move(task)); },
      asio::detached);
  io.run();
  return std::move(*result);
}

using host::testing::kDirectory;
using host::testing::Tree;

class TreeTest : public host::testing::TreeTest {
 protected:
  // Only root is redirected; interfaces and run keep their defaults unless a test replaces them.
  Sources At() const { return Sources{.root = root_.string()}; }
};

// ---- memory -----------------------------------------------------------

TEST_F(TreeTest, MemoryUsage) {
  // Unreadable: no use and no error.
  errors::Result<models::SystemMemory> m = Await(Linux(At()).GetSystemMemory());
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->Usage, 0);

  // 625 of 1000 used: 62.5 truncates to 62.
  Make({{"proc/meminfo",
         "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\nSReclaimable: 25 "
         "kB\n"}});
  // GetSystemMemory divides used by total and scales by 100: 625 / 1000 * 100 = 62.5, which Whole
  // truncates to 62.
  m = Await(Linux(At()).GetSystemMemory());
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->Usage, 62);

  // A zero total skips the division, so Usage keeps its default of 0 instead of dividing by zero.
  Make({{"proc/meminfo", "MemTotal: 0 kB\nMemFree: 0 kB\n"}});
  m = Await(Linux(At()).GetSystemMemory());
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->Usage, 0);

  // The read error from ReadMemory is returned as is, so its parser message shows up verbatim.
  Make({{"proc/meminfo", "MemTotal: -1 kB\n"}});
  m = Await(Linux(At()).GetSystemMemory());
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "parsing \"-1\": invalid syntax");
}

// ---- CPU --------------------------------------------------------------

struct CpuCase {
  const char* name;
  Tree tree;
  models::SystemCPU want;
  std::string want_error;
};

// Each CpuCase gives the fixture tree plus either the expected fields or, when want_error is set,
// the expected error text.
class CpuTest : public TreeTest, public ::testing::WithParamInterface<CpuCase> {};

// The file never changes between the two samples, so every counter delta is zero.
constexpr const char* kStat =
    "cpu  4 0 4 8 0 0 0 0\ncpu0 1 0 1 2 0 0 0 0\ncpu1 1 0 1 2 0 0 0 0\n"
    "cpu2 1 0 1 2 0 0 0 0\ncpu3 1 0 1 2 0 0 0 0\nintr 0\n";

TEST_P(CpuTest, Operation) {
  Make(GetParam().tree);
  auto start = std::chrono::steady_clock::now();
  errors::Result<models::SystemCPU> cpu = Await(Linux(At()).GetSystemCpu());
  // GetSystemCpu waits on a 10 ms timer between its two reads of proc/stat, so even a failing call
  // takes at least that long.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  // A non-empty want_error selects the failure branch and skips the field checks.
  if (!GetParam().want_error.empty()) {
    ASSERT_FALSE(cpu);
    EXPECT_EQ(cpu.error().message, GetParam().want_error);
    return;
  }
  ASSERT_TRUE(cpu) << cpu.error().message;
  EXPECT_EQ(cpu->Usage, GetParam().want.Usage);
  EXPECT_EQ(cpu->Temperature, GetParam().want.Temperature);
}

// Numbers the sensor files from 1, so {"a", "b"} becomes temp1_input and temp2_input next to a
// hwmon0 named k10temp.
Tree Hwmon(std::vector<std::string> inputs) {
  Tree t = {{"proc/stat", kStat}, {"sys/class/hwmon/hwmon0/name", "k10temp\n"}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    t["sys/class/hwmon/hwmon0/temp" + std::to_string(i + 1) + "_input"] = inputs[i];
  }
  return t;
}

// The hottest reading starts at 0 and only a strictly greater value replaces it. So 45900 becomes
// 45, readings that are all below zero give 0, and NaN is never chosen. Whole saturates 1e30 to
// the int64 maximum. A single unreadable input fails the whole call, even when other sensors could
// be read.
INSTANTIATE_TEST_SUITE_P(
    Trees, CpuTest,
    ::testing::Values(
        // Idle counters between the samples: no use; no sensor: 0 degrees.
        CpuCase{"NoSensors", {{"proc/stat", kStat}}, {0, 0}, ""},
        // Without CPU lines the temperature is still read.
        CpuCase{"NoStat",
                {{"sys/class/thermal/thermal_zone0/type", "x"},
                 {"sys/class/thermal/thermal_zone0/temp", "51000"}},
                {51, 0},
                ""},
        CpuCase{"Hottest", Hwmon({"40000", "45900", "-3000"}), {45, 0}, ""},
        CpuCase{"OnlyBelowZero", Hwmon({"-5000", "-2000"}), {0, 0}, ""},
        CpuCase{"NaNNeverHottest", Hwmon({"nan", "30000"}), {30, 0}, ""},
        CpuCase{"BeyondInt64", Hwmon({"1e30"}), {std::numeric_limits<std::int64_t>::max(), 0}, ""},
        CpuCase{"OneUnreadable",
                Hwmon({"40000", "45000", "50000", kDirectory}),
                {},
                "Number of warnings: 1"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- network status ---------------------------------------------------

struct StatusCase {
  const char* name;
  std::vector<host::Interface> interfaces;
  models::NetworkStatus want;  // NetworkInfo and Gateway are filled in by the test
};

class StatusTest : public TreeTest, public ::testing::WithParamInterface<StatusCase> {};

// One default route on eth0; each StatusTest case expects its gateway as 192.168.1.1.
constexpr const char* kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";

// The fallback skips 127.x addresses, and ::1 is neither private IPv4 nor unique-local, so lo adds
// nothing to the result.
const host::Interface kLo{"lo", "", {"127.0.0.1/8", "::1/128"}};

TEST_P(StatusTest, Walk) {
  Make({{"proc/net/route", kRoutes}});
  Sources s = At();
  std::vector<host::Interface> list = GetParam().interfaces;
  // The lambda owns a copy of the case's list, so it stays valid while the coroutine runs.
  s.interfaces = [list] { return errors::Result<std::vector<host::Interface>>(list); };
  errors::Result<models::NetworkStatus> status = Await(Linux(s).GetNetworkStatus());
  ASSERT_TRUE(status) << status.error().message;
  models::NetworkStatus want = GetParam().want;
  want.NetworkInfo = "success";
  want.Gateway = "192.168.1.1";
  // Each field is compared on its own first, so a mismatch names the field before the whole-struct
  // comparison.
  EXPECT_EQ(status->DefaultInterface, want.DefaultInterface);
  EXPECT_EQ(status->IPV4, want.IPV4);
  EXPECT_EQ(status->IPV6, want.IPV6);
  EXPECT_EQ(status->MacAddr, want.MacAddr);
  EXPECT_EQ(*status, want);
}

models::NetworkStatus Want(std::string iface, std::string v4, std::string v6, std::string mac) {
  models::NetworkStatus s;
  s.DefaultInterface = std::move(iface);
  s.IPV4 = std::move(v4);
  s.IPV6 = std::move(v6);
  s.MacAddr = std::move(mac);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, StatusTest,
    ::testing::Values(
        // A public uplink: IPV4 is the first non-loopback IPv4 of all
        // interfaces, and no hardware address is reported.
        StatusCase{"PublicWan",
                   {kLo,
                    {"wan", "0a:00:00:00:00:01", {"203.0.113.5/24"}},
                    {"br0", "0a:00:00:00:00:02", {"192.168.1.1/24"}}},
                   Want("wan", "203.0.113.5", "", "")},
        // Unique-local IPv6 is kept, global IPv6 never reported.
        StatusCase{
            "Eth0",
            {kLo, {"eth0", "0a:1b:2c:3d:4e:5f", {"fd00::2/64", "2001:db8::2/64", "10.0.0.2/8"}}},
            Want("eth0", "10.0.0.2", "fd00::2", "0a:1b:2c:3d:4e:5f")},
        // The first private address ends the walk: later addresses and
        // interfaces are not looked at.
        StatusCase{"StopsAtFirstPrivate",
                   {{"en0", "0a:00:00:00:00:01", {"172.31.255.1/16", "fd00::9/64"}},
                    {"wan", "0a:00:00:00:00:02", {"192.168.9.9/24"}}},
                   Want("en0", "172.31.255.1", "", "0a:00:00:00:00:01")},
        // Shared, link-local and 172.32/12 are not private.
        StatusCase{
            "NotPrivate",
            {kLo,
             {"eth0", "0a:00:00:00:00:01", {"100.64.0.1/10", "169.254.1.1/16", "172.32.0.1/16"}}},
            Want("eth0", "100.64.0.1", "", "")},
        // An IPv4-mapped address counts as IPv4.
        StatusCase{"Mapped",
                   {{"wan6", "0a:00:00:00:00:03", {"::ffff:192.168.0.9/120"}}},
                   Want("wan6", "192.168.0.9", "", "0a:00:00:00:00:03")},
        // A later unique-local address, on a later interface, overwrites;
        // the text is the compressed lower-case form.
        StatusCase{
            "UniqueLocalOverwrites",
            {{"eth0", "", {"fd00::1/64"}}, {"wan", "", {"FD12:0:0:0:0:0:0:2/64", "fe80::1/64"}}},
            Want("wan", "", "fd12::2", "")},
        // Unparsable entries are skipped, in the walk and in the fallback.
        StatusCase{"Unparsable",
                   {{"eth0",
                     "0a:00:00:00:00:01",
                     {"junk", "10.0.0.1", "10.0.0.1/33", "fe80::1%eth0/64", "192.168.0.1/24"}}},
                   Want("eth0", "192.168.0.1", "", "0a:00:00:00:00:01")},
        // Names match exactly.
        StatusCase{"CaseSensitive",
                   {kLo, {"ETH0", "0a:00:00:00:00:01", {"10.1.1.1/8"}}},
                   Want("", "10.1.1.1", "", "")},
        StatusCase{"OnlyLoopback", {kLo}, Want("", "", "", "")}),
    [](const auto& i) { return std::string(i.param.name); });

// The interface error is returned before the route table is read.
TEST_F(TreeTest, StatusFailures) {
  Sources s = At();
  s.interfaces = [] {
    return errors::Result<std::vector<host::Interface>>(errors::Fail("netlink down"));
  };
  errors::Result<models::NetworkStatus> status = Await(Linux(s).GetNetworkStatus());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "netlink down");

  // A route table problem drops everything gathered.
  s.interfaces = [] {
    return errors::Result<std::vector<host::Interface>>(
        std::vector<host::Interface>{{"eth0", "0a:00:00:00:00:01", {"10.0.0.2/8"}}});
  };
  // The fixture has no proc/net/route, so DefaultGateway fails after the walk and the interfaces
  // already gathered are discarded.
  status = Await(Linux(s).GetNetworkStatus());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Can't access " + root_.string() + "/proc/net/route");
}

// ---- commands ---------------------------------------------------------

// A scripted runner that records its calls.
struct FakeRunner {
  terminal::Output output;
  // Shared so that the copy of the runner captured by Install records into the vector the test
  // reads.
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

  Sources Install() const {
    Sources s;
    // The closure copies output at Install time, so a later change to output needs a fresh
    // Install.
    s.run = [*this](std::string_view name, const std::vector<std::string>& args) {
      std::string call(name);
      for (const std::string& a : args) call += " " + a;
      calls->push_back(call);
      return output;
    };
    return s;
  }
};

struct ArpCase {
  const char* name;
  std::string output;
  std::vector<std::array<std::string, 3>> want;  // hostname, address, hardware address
};

class ArpTest : public ::testing::TestWithParam<ArpCase> {};

TEST_P(ArpTest, Records) {
  FakeRunner fake{terminal::Output{GetParam().output, std::nullopt}};
  errors::Result<std::vector<models::NetworkDhcp>> list =
      Await(Merlin(fake.Install()).GetNetworkDhcp());
  ASSERT_TRUE(list) << list.error().message;
  // Each call is recorded as the command name and its arguments joined by single spaces.
  EXPECT_EQ(*fake.calls, std::vector<std::string>{"arp -a"});
  ASSERT_EQ(list->size(), GetParam().want.size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    EXPECT_EQ((*list)[i].Hostname, GetParam().want[i][0]) << i;
    EXPECT_EQ((*list)[i].IPAddr, GetParam().want[i][1]) << i;
    EXPECT_EQ((*list)[i].MacAddr, GetParam().want[i][2]) << i;
    EXPECT_EQ((*list)[i].Expires, "") << i;
  }
}

// Fields are fields 0, 1 and 3 of a line split on single spaces. "a b c" has only three and is
// dropped. A doubled space gives an empty second field, so "at" lands in fourth place. A leading
// space gives an empty host name. An empty output is one empty line with one field, so it yields
// no record.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ArpTest,
    ::testing::Values(
        ArpCase{"Empty", "", {}},
        // The empty last line after the newline gives nothing.
        ArpCase{"Typical",
                "? (192.168.1.23) at 0a:1b:2c:3d:4e:5f [ether]  on br0\n"
                "nas (192.168.1.5) at <incomplete>  on br0\n",
                {{"?", "(192.168.1.23)", "0a:1b:2c:3d:4e:5f"},
                 {"nas", "(192.168.1.5)", "<incomplete>"}}},
        ArpCase{"ThreeAndFourFields", "a b c\na b c d", {{"a", "b", "d"}}},
        // Two spaces make an empty second field and shift the rest.
        ArpCase{"DoubleSpace", "host  (10.0.0.2) at 0a:00:00:00:00:09", {{"host", "", "at"}}},
        ArpCase{"LeadingSpace", " x y z", {{"", "x", "z"}}}),
    [](const auto& i) { return std::string(i.param.name); });

// The command error wins even though its output holds a valid line.
TEST(CommandTest, ArpFailureDropsOutput) {
  FakeRunner fake{terminal::Output{"? (10.0.0.2) at 0a:00:00:00:00:09 [ether] on br0\n",
                                   errors::Error{"exit status 1"}}};
  errors::Result<std::vector<models::NetworkDhcp>> list =
      Await(Merlin(fake.Install()).GetNetworkDhcp());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "exit status 1");
}

// Linux returns an empty list without running any command.
TEST(CommandTest, LinuxHasNoClients) {
  FakeRunner fake;
  errors::Result<std::vector<models::NetworkDhcp>> list =
      Await(Linux(fake.Install()).GetNetworkDhcp());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(fake.calls->empty());
}

// Merlin inherits Linux::Reboot; the printed "bye" is ignored and only the error decides the
// outcome.
TEST(CommandTest, Reboot) {
  FakeRunner fake{terminal::Output{"bye\n", std::nullopt}};
  errors::Result<void> r = Await(Merlin(fake.Install()).Reboot());
  EXPECT_TRUE(r) << r.error().message;
  EXPECT_EQ(*fake.calls, std::vector<std::string>{"reboot"});

  // The error is set before Install is called again, so the new closure carries it.
  fake.output.error = errors::Error{"exec: \"reboot\": executable file not found in $PATH"};
  r = Await(Linux(fake.Install()).Reboot());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "exec: \"reboot\": executable file not found in $PATH");
}

// ---- live host --------------------------------------------------------

TEST(LiveHostTest, SystemInfo) {
  errors::Result<models::SystemInfo> info = Await(Linux().GetSystemInfo());
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->Os, "linux");
  EXPECT_EQ(info->Date.size(), 19u);
  EXPECT_FALSE(info->Hostname.empty());
  EXPECT_GT(info->Uptime, 0u);
}

}  // namespace
}  // namespace app
