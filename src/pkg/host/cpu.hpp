// CPU time counters from <root>/proc/stat and the busy percentage per CPU
// between two samples.
//
//   auto before = host::ReadCpuTimes(root);
//   ... wait ...
//   auto percents = host::CpuPercents(before, host::ReadCpuTimes(root));
#pragma once

#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace host {

// Seconds per state (the kernel counts hundredths).
struct CpuTimes {
  double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
  double steal = 0, guest = 0, guest_nice = 0;
};

// One entry per "cpuN" line, in file order. An unreadable file or one
// without per-CPU lines gives no CPU; a line with a short or unparsable
// counter is left out.
std::vector<CpuTimes> ReadCpuTimes(std::string_view root = "/");

// Busy percent per CPU, 0 to 100. Fails with
// "received two CPU counts: 4 != 5" when the samples differ in length.
errors::Result<std::vector<double>> CpuPercents(const std::vector<CpuTimes>& before,
                                                const std::vector<CpuTimes>& after);

}  // namespace host
