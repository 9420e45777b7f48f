// Temperature sensors: hwmon inputs under <root>/sys/class/hwmon (or their
// device/ directories), else the thermal zones under <root>/sys/class/thermal.
#pragma once

#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace host {

// Readings in degrees Celsius, sensor by sensor in name order. A sensor whose
// name or value can't be read or parsed gives no reading and counts as a
// warning; any warning fails the read with "Number of warnings: N". No sensor
// at all is no error.
errors::Result<std::vector<double>> ReadTemperatures(std::string_view root = "/");

}  // namespace host
