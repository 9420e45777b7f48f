/*
 * Reads per-CPU time counters from proc/stat under a given root and turns two such snapshots into
 * busy percentages per CPU. ReadCpuTimes skips the summed first line and collects the cpu lines
 * that follow it, dividing each counter by 100. Lines that fail to parse are dropped, and a
 * missing file yields an empty list. CpuPercents pairs the snapshots by index and fails when their
 * lengths differ.
 */
#include "pkg/host/cpu.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "pkg/host/files.hpp"

namespace host {
namespace {

// Splits on runs of ASCII whitespace, so leading, trailing or repeated blanks yield no empty
// fields, and a blank line yields none.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  for (std::size_t pos = line.find_first_not_of(kSpace); pos != std::string_view::npos;) {
    std::size_t end = line.find_first_of(kSpace, pos);
    fields.push_back(line.substr(pos, end - pos));
    if (end == std::string_view::npos) break;
    pos = line.find_first_not_of(kSpace, end);
  }
  return fields;
}

std::optional<CpuTimes> ParseLine(std::string_view line) {
  std::vector<std::string_view> fields = Fields(line);
  // "cpuN" and the seven counters every kernel since 2.6 writes.
  if (fields.size() < 8) return std::nullopt;
  std::array<double, 10> v{};
  // At most ten counters after the name are read. Extra fields are ignored, and counters missing
  // from a shorter line stay 0.
  for (std::size_t i = 1; i < fields.size() && i <= v.size(); ++i) {
    errors::Result<double> n = ParseFloat(fields[i]);
    if (!n) return std::nullopt;
    v[i - 1] = *n / 100;
  }
  return CpuTimes{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

double Total(const CpuTimes& t) {
  // guest and guest_nice are already inside user and nice.
  return t.user + t.nice + t.system + t.idle + t.iowait + t.irq + t.softirq + t.steal;
}

double Busy(const CpuTimes& t) { return Total(t) - t.idle - t.iowait; }

// No growth in busy time gives 0 even if the total moved. Busy growth with no total growth gives
// 100. Example: busy 50 to 80 and total 200 to 300 gives 30 / 100 * 100 = 30 percent.
double Percent(const CpuTimes& t1, const CpuTimes& t2) {
  double busy1 = Busy(t1), busy2 = Busy(t2);
  double total1 = Total(t1), total2 = Total(t2);
  if (busy2 <= busy1) return 0;
  if (total2 <= total1) return 100;
  return std::clamp((busy2 - busy1) / (total2 - total1) * 100, 0.0, 100.0);
}

}  // namespace

std::vector<CpuTimes> ReadCpuTimes(std::string_view root) {
  std::vector<CpuTimes> cpus;
  errors::Result<std::string> text = ReadFile(Under(root, "proc/stat"));
  if (!text) return cpus;
  std::vector<std::string_view> lines = Lines(*text);
  // The first line sums all CPUs; the per-CPU lines follow it.
  for (std::size_t i = 1; i < lines.size() && lines[i].starts_with("cpu"); ++i) {
    if (std::optional<CpuTimes> t = ParseLine(lines[i])) cpus.push_back(*t);
  }
  return cpus;
}

errors::Result<std::vector<double>> CpuPercents(const std::vector<CpuTimes>& before,
                                                const std::vector<CpuTimes>& after) {
  if (before.size() != after.size()) {
    return errors::Fail("received two CPU counts: " + std::to_string(before.size()) +
                        " != " + std::to_string(after.size()));
  }
  std::vector<double> percents;
  percents.reserve(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) percents.push_back(Percent(before[i], after[i]));
  return percents;
}

}  // namespace host
