/*
 * Checks the host readers against small fake trees written by TreeTest::Make under root(), plus
 * two tests on the live machine. Each parameterized case either names the exact error message,
 * expecting failure, or gives the values to compare. Entries given kDirectory become paths that
 * can be opened but not read as files, which exercises the read-failure paths. The memory, CPU,
 * sensor, route and platform cases each record one parsing or selection rule; the comments on them
 * give the numbers.
 */
#include "pkg/host/cpu.hpp"
#include "pkg/host/info.hpp"
#include "pkg/host/memory.hpp"
#include "pkg/host/net.hpp"
#include "pkg/host/sensors.hpp"
#include "pkg/host/testing/tree_test_base.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace host {
namespace {


using testing::kDirectory;
using testing::Tree;

using testing::TreeTest;

// ---- memory -----------------------------------------------------------

struct MemoryCase {
  const char* name;
  Tree tree;
  // Only total and used are compared.
  Memory want;
  // Empty means the read must succeed; otherwise failure with exactly this message is expected.
  std::string want_error;
};

// Combines the tree fixture with a per-case parameter, so each MemoryCase builds its own tree.
class MemoryTest : public TreeTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryTest, Read) {
  Make(GetParam().tree);
  errors::Result<Memory> m = ReadMemory(root());
  if (!GetParam().want_error.empty()) {
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, GetParam().want_error);
    return;
  }
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->total, GetParam().want.total);
  EXPECT_EQ(m->used, GetParam().want.used);
}

// Formula: used is 1000 - 100 - 50 - 200 - 25 = 625; MemAvailable and SwapCached play no part.
// LastLineAndExtraColon: the MemFree line is skipped, so free stays 0 and used equals the total of
// 80. PartsAboveTotal: 100 - 90 leaves 10, and Cached 20 then clamps it to 0. Unreadable: an empty
// tree gives zeros, not an error. The last two cases show that only known counters are parsed.
INSTANTIATE_TEST_SUITE_P(
    Meminfo, MemoryTest,
    ::testing::Values(
        MemoryCase{"Formula",
                   {{"proc/meminfo",
                     "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    500 kB\n"
                     "Buffers:          50 kB\nCached:          200 kB\nSwapCached:        7 kB\n"
                     "SReclaimable:     25 kB\n"}},
                   {1000, 625},
                   ""},
        // No trailing newline; a line with two colons does not count.
        MemoryCase{"LastLineAndExtraColon",
                   {{"proc/meminfo", "MemFree: 1:2 kB\nMemTotal: 80 kB"}},
                   {80, 80},
                   ""},
        // Parts that add up to more than the total give no use, not a wrap.
        MemoryCase{"PartsAboveTotal",
                   {{"proc/meminfo", "MemTotal: 100 kB\nMemFree: 90 kB\nCached: 20 kB\n"}},
                   {100, 0},
                   ""},
        MemoryCase{"Unreadable", {}, {0, 0}, ""},
        MemoryCase{"BadKnownCounter",
                   {{"proc/meminfo", "MemTotal: 100 kB\nBuffers: 1x kB\n"}},
                   {},
                   "parsing \"1x\": invalid syntax"},
        MemoryCase{"BadUnknownCounterIgnored",
                   {{"proc/meminfo", "MemTotal: 100 kB\nHugePages: n/a\n"}},
                   {100, 100},
                   ""}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- CPU counters -----------------------------------------------------

TEST_F(TreeTest, CpuTimesSampleRules) {
  // Counters are hundredths of a second, so cpu0's first value of 100 reads as 1 second. The
  // aggregate "cpu " line gives no entry.
  Make({{"proc/stat",
         "cpu  9 9 9 9 9 9 9 9 0 0\n"
         "cpu0 100 200 300 400 500 600 700 800 900 1000\n"
         "cpu1 1 2 3 4 5 6\n"         // too short: left out
         "cpu2 1 2 x 4 5 6 7 8\n"     // bad counter: left out
         "cpu3 10 0 0 20 0 0 0\t5\n"  // any white space separates
         "intr 1 2 3\n"
         "cpu4 1 1 1 1 1 1 1 1\n"}});  // after a non-cpu line: not taken
  std::vector<CpuTimes> cpus = ReadCpuTimes(root());
  // Only cpu0 and cpu3 survive, so cpus[1] is the cpu3 line. Its idle value of 20 reads as 0.2,
  // the tab-separated 5 as steal 0.05, and the missing guest counter stays 0.
  ASSERT_EQ(cpus.size(), 2u);
  EXPECT_DOUBLE_EQ(cpus[0].user, 1);
  EXPECT_DOUBLE_EQ(cpus[0].softirq, 7);
  EXPECT_DOUBLE_EQ(cpus[0].steal, 8);
  EXPECT_DOUBLE_EQ(cpus[0].guest_nice, 10);
  EXPECT_DOUBLE_EQ(cpus[1].idle, 0.2);
  EXPECT_DOUBLE_EQ(cpus[1].steal, 0.05);
  EXPECT_DOUBLE_EQ(cpus[1].guest, 0);
}

// Missing file, aggregate line only, and aggregate line followed by a non-cpu line all give no
// entries.
TEST_F(TreeTest, CpuTimesWithoutCpuLines) {
  EXPECT_TRUE(ReadCpuTimes(root()).empty());  // no file
  Make({{"proc/stat", "cpu  1 2 3 4 5 6 7 8\n"}});
  EXPECT_TRUE(ReadCpuTimes(root()).empty());
  Make({{"proc/stat", "cpu  1 2 3 4 5 6 7 8\nintr 0\n"}});
  EXPECT_TRUE(ReadCpuTimes(root()).empty());
}

// Default-built samples of 4 and 5 CPUs; only the sizes matter.
TEST(CpuPercentsTest, CountMismatch) {
  errors::Result<std::vector<double>> p =
      CpuPercents(std::vector<CpuTimes>(4), std::vector<CpuTimes>(5));
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message, "received two CPU counts: 4 != 5");
}

TEST(CpuPercentsTest, Rules) {
  // Sets only the four fields these cases vary and leaves the rest at zero.
  auto times = [](double user, double idle, double iowait, double guest) {
    CpuTimes t;
    t.user = user;
    t.idle = idle;
    t.iowait = iowait;
    t.guest = guest;
    return t;
  };
  std::vector<CpuTimes> before = {times(10, 10, 0, 0), times(10, 10, 0, 0), times(10, 10, 0, 0),
                                  times(10, 10, 0, 0)};
  std::vector<CpuTimes> after = {
      times(11, 13, 0, 50),  // busy 1 of total 4; guest not counted
      times(10, 20, 0, 0),   // no busy time: 0
      times(12, 8, 0, 0),    // busy rose but total did not: 100
      times(11, 10, 1, 0),   // iowait is idle time
  };
  errors::Result<std::vector<double>> p = CpuPercents(before, after);
  ASSERT_TRUE(p) << p.error().message;
  ASSERT_EQ(p->size(), 4u);
  // First CPU: user +1 and idle +3 give a total of 4, so the result is 25, with the guest +50 left
  // out. Third CPU: user +2 and idle -2 leave the total unchanged, which gives 100. Fourth CPU:
  // user +1 and iowait +1 give 1 busy of 2, so 50.
  EXPECT_DOUBLE_EQ((*p)[0], 25);
  EXPECT_DOUBLE_EQ((*p)[1], 0);
  EXPECT_DOUBLE_EQ((*p)[2], 100);
  EXPECT_DOUBLE_EQ((*p)[3], 50);
}

// ---- temperature sensors ---------------------------------------------

struct SensorCase {
  const char* name;
  Tree tree;
  // Degrees Celsius, compared in order.
  std::vector<double> want;
  // Empty means success is expected; otherwise the whole read fails with exactly this message.
  std::string want_error;
};

class SensorTest : public TreeTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(SensorTest, Read) {
  Make(GetParam().tree);
  errors::Result<std::vector<double>> r = ReadTemperatures(root());
  if (!GetParam().want_error.empty()) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, GetParam().want_error);
    return;
  }
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, GetParam().want);
}

// Hwmon: hwmon0 comes before hwmon1 and temp1 before temp2, whatever the tree order. Millidegrees
// are divided by 1000, so " 45900\n" reads as 45.9. The thermal zone's 88000 is also absent from
// the result. NameAndParse: hwmon0 has a value but no name file, and hwmon1 has the unparsable
// "hot", giving 2 warnings and no values. ThermalWarnings: "47.5" is not an integer and zone1 has
// no type, giving 2 warnings; valid zone2 is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Trees, SensorTest,
    ::testing::Values(SensorCase{"None", {}, {}, ""},
                      // Name order, directory by directory; surrounding white space is fine.
                      SensorCase{"Hwmon",
                                 {{"sys/class/hwmon/hwmon1/name", "b\n"},
                                  {"sys/class/hwmon/hwmon1/temp1_input", " 45900\n"},
                                  {"sys/class/hwmon/hwmon0/name", "a\n"},
                                  {"sys/class/hwmon/hwmon0/temp2_input", "-5000"},
                                  {"sys/class/hwmon/hwmon0/temp1_input", "40000"},
                                  // Only the device/ fallback, which is not used here.
                                  {"sys/class/hwmon/hwmon0/device/temp1_input", "99000"},
                                  {"sys/class/thermal/thermal_zone0/type", "x"},
                                  {"sys/class/thermal/thermal_zone0/temp", "88000"}},
                                 {40, -5, 45.9},
                                 ""},
                      // One of four unreadable: the others are dropped by the failure.
                      SensorCase{"OneUnreadable",
                                 {{"sys/class/hwmon/hwmon0/name", "a"},
                                  {"sys/class/hwmon/hwmon0/temp1_input", "40000"},
                                  {"sys/class/hwmon/hwmon0/temp2_input", "45000"},
                                  {"sys/class/hwmon/hwmon0/temp3_input", "50000"},
                                  {"sys/class/hwmon/hwmon0/temp4_input", kDirectory}},
                                 {},
                                 "Number of warnings: 1"},
                      // A missing name file and an unparsable value each count once.
                      SensorCase{"NameAndParse",
                                 {{"sys/class/hwmon/hwmon0/temp1_input", "40000"},
                                  {"sys/class/hwmon/hwmon1/name", "b"},
                                  {"sys/class/hwmon/hwmon1/temp1_input", "hot"},
                                  {"sys/class/hwmon/hwmon1/temp2_input", "41000"}},
                                 {},
                                 "Number of warnings: 2"},
                      SensorCase{"DeviceFallback",
                                 {{"sys/class/hwmon/hwmon0/device/name", "a"},
                                  {"sys/class/hwmon/hwmon0/device/temp1_input", "51000"}},
                                 {51},
                                 ""},
                      // Zones hold integers only.
                      SensorCase{"ThermalZones",
                                 {{"sys/class/thermal/thermal_zone0/type", "cpu"},
                                  {"sys/class/thermal/thermal_zone0/temp", "47000\n"},
                                  {"sys/class/thermal/thermal_zone1/type", "gpu"},
                                  {"sys/class/thermal/thermal_zone1/temp", "-2500"}},
                                 {47, -2.5},
                                 ""},
                      SensorCase{"ThermalWarnings",
                                 {{"sys/class/thermal/thermal_zone0/type", "cpu"},
                                  {"sys/class/thermal/thermal_zone0/temp", "47.5"},
                                  {"sys/class/thermal/thermal_zone1/temp", "40000"},
                                  {"sys/class/thermal/thermal_zone2/type", "ok"},
                                  {"sys/class/thermal/thermal_zone2/temp", "40000"}},
                                 {},
                                 "Number of warnings: 2"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- default gateway --------------------------------------------------

constexpr const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds 11 tab-separated fields with destination in field 1, gateway in field 2 and mask in field
// 7; the last field carries trailing spaces.
std::string Row(const std::string& dest, const std::string& gw, const std::string& mask) {
  return "eth0\t" + dest + "\t" + gw + "\t0003\t0\t0\t100\t" + mask + "\t0\t0\t0   \n";
}

struct RouteCase {
  const char* name;
  std::string table;
  std::string want;
  std::string want_error;
};

class RouteTest : public TreeTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, DefaultGateway) {
  Make({{"proc/net/route", GetParam().table}});
  errors::Result<std::string> gw = DefaultGateway(root());
  if (!GetParam().want_error.empty()) {
    ASSERT_FALSE(gw) << *gw;
    EXPECT_EQ(gw.error().message, GetParam().want_error);
    return;
  }
  ASSERT_TRUE(gw) << gw.error().message;
  EXPECT_EQ(*gw, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RouteTest,
    ::testing::Values(
        RouteCase{"Gateway",
                  std::string(kHeader) + Row("0000A8C0", "00000000", "00FFFFFF") +
                      Row("00000000", "0101A8C0", "00000000") +
                      Row("00000000", "0201A8C0", "00000000"),
                  "192.168.1.1", ""},
        RouteCase{"NoGateway", std::string(kHeader) + Row("00000000", "00000000", "00000000"),
                  "0.0.0.0", ""},
        // A zero destination with a non-zero mask is not the default route.
        RouteCase{"HeaderOnly", std::string(kHeader) + Row("00000000", "0101A8C0", "000000FF"), "",
                  "interface with default destination not found"},
        RouteCase{"Empty", "", "", "Invalid linux route file"},
        // A bad row fails the lookup even with the default row after it.
        RouteCase{
            "MalformedRowFirst",
            std::string(kHeader) + "eth0\t00000000\t0101A8C0\n" +
                Row("00000000", "0101A8C0", "00000000"),
            "", "invalid row \"eth0\\t00000000\\t0101A8C0\" in route file: doesn't have 11 fields"},
        RouteCase{"BadHex", std::string(kHeader) + Row("00000000", "0101A8CG", "00000000"), "",
                  "parsing default interface address field hex \"0101A8CG\": parsing \"0101A8CG\": "
                  "invalid syntax"},
        RouteCase{
            "HexAbove32Bits", std::string(kHeader) + Row("00000000", "1FFFFFFFF", "00000000"), "",
            "parsing default interface address field hex \"1FFFFFFFF\": parsing \"1FFFFFFFF\": "
            "value out of range"}),
    [](const auto& i) { return std::string(i.param.name); });

// With no file, opening fails and the message reads "Can't access". With a directory, opening
// succeeds but reading fails, and the message reads "Can't read".
TEST_F(TreeTest, RouteFileAccess) {
  errors::Result<std::string> gw = DefaultGateway(root());
  ASSERT_FALSE(gw);
  EXPECT_EQ(gw.error().message, "Can't access " + root() + "/proc/net/route");

  Make({{"proc/net/route", kDirectory}});
  gw = DefaultGateway(root());
  ASSERT_FALSE(gw);
  EXPECT_EQ(gw.error().message, "Can't read " + root() + "/proc/net/route");
}

// ---- platform ---------------------------------------------------------

struct PlatformCase {
  const char* name;
  Tree tree;
  std::string want_name;
  std::string want_version;
};

class PlatformTest : public TreeTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformTest, Read) {
  Make(GetParam().tree);
  Platform p = ReadPlatform(root());
  EXPECT_EQ(p.name, GetParam().want_name);
  EXPECT_EQ(p.version, GetParam().want_version);
}

// Lsb: the lower-cased DISTRIB_ID wins over debian_version. Debian: debian_version wins over
// os-release. Raspbian: only the existence of raspi-config matters, not its content. StrayQuotes:
// ID=""OpenWrt" loses one enclosing pair, leaving "OpenWrt with a leading quote. ReadPlatform then
// strips the remaining leading quote, giving "openwrt".
INSTANTIATE_TEST_SUITE_P(
    ReleaseFiles, PlatformTest,
    ::testing::Values(
        PlatformCase{"None", {}, "", ""},
        // lsb-release wins over the distribution's own file.
        PlatformCase{"Lsb",
                     {{"etc/lsb-release", "DISTRIB_ID=Ubuntu\nDISTRIB_RELEASE=22.04\n"},
                      {"etc/debian_version", "bookworm/sid\n"}},
                     "ubuntu",
                     "22.04"},
        PlatformCase{"Debian",
                     {{"etc/debian_version", "12.5\n"}, {"etc/os-release", "ID=x\n"}},
                     "debian",
                     "12.5"},
        PlatformCase{"Raspbian",
                     {{"etc/debian_version", "11.9\n"}, {"usr/bin/raspi-config", ""}},
                     "raspbian",
                     "11.9"},
        PlatformCase{"RedHat",
                     {{"etc/redhat-release", "CentOS Linux release 7.9.2009 (Core)\n"}},
                     "centos",
                     "7.9.2009"},
        PlatformCase{"Alpine", {{"etc/alpine-release", "3.19.1\n"}}, "alpine", "3.19.1"},
        // One pair of quotes comes off the values; "amzn" is "amazon".
        PlatformCase{"OsRelease",
                     {{"etc/os-release", "NAME=\"Amazon Linux\"\nID=\"amzn\"\nVERSION=\"2\"\n"}},
                     "amazon",
                     "2"},
        PlatformCase{"StrayQuotes",
                     {{"etc/os-release", "ID=\"\"OpenWrt\"\nVERSION=\"23.05.2\"\n"}},
                     "openwrt",
                     "23.05.2"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- live host --------------------------------------------------------

TEST(LiveHostTest, Info) {
  // Runs on the real machine, so only non-emptiness is checked.
  errors::Result<Info> info = ReadInfo();
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_FALSE(info->hostname.empty());
  EXPECT_FALSE(info->kernel_version.empty());
  EXPECT_FALSE(info->arch.empty());
}

TEST(LiveHostTest, LoopbackInterface) {
  errors::Result<std::vector<Interface>> list = Interfaces();
  ASSERT_TRUE(list) << list.error().message;
  for (const Interface& i : *list) {
    if (i.name != "lo") continue;
    // Loopback has an all-zero link address, which HardwareText turns into an empty string.
    EXPECT_EQ(i.hardware_addr, "");  // all zero bytes
    EXPECT_NE(std::find(i.addrs.begin(), i.addrs.end(), "127.0.0.1/8"), i.addrs.end());
    return;
  }
  // Reached only when no interface is named "lo".
  GTEST_SKIP() << "no loopback interface here";
}

}  // namespace
}  // namespace host
