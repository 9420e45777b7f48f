/*
 * Collects temperatures in degrees Celsius from hwmon input files, and falls back to the thermal
 * zones only when neither hwmon pattern finds any input. A small lambda produces each sensor's
 * reading. It reads the sensor's name file (for a zone, its type file) and throws the text away,
 * then reads and parses the value. A missing or unparsable file counts as a warning, and any
 * warning fails the whole call.
 */
#include "pkg/host/sensors.hpp"

#include <string>

#include "pkg/host/files.hpp"

namespace host {
namespace {

// The directory part of path, trailing slash kept, so that appending "name" gives a sibling file.
// A path without a slash gives the empty string, because npos + 1 wraps to 0.
std::string Dir(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

errors::Result<std::vector<double>> ReadTemperatures(std::string_view root) {
  std::vector<double> readings;
  int warnings = 0;
  std::vector<std::string> inputs = Glob(Under(root, "sys/class/hwmon/hwmon*/temp*_input"));
  // Older drivers put their inputs under the device directory.
  if (inputs.empty()) inputs = Glob(Under(root, "sys/class/hwmon/hwmon*/device/temp*_input"));

  if (!inputs.empty()) {
    for (const std::string& input : inputs) {
      errors::Result<double> celsius = [&]() -> errors::Result<double> {
        errors::Result<std::string> name = ReadFile(Dir(input) + "name");
        if (!name) return std::unexpected(std::move(name).error());
        errors::Result<std::string> value = ReadFile(input);
        if (!value) return std::unexpected(std::move(value).error());
        errors::Result<double> millis = ParseFloat(Trim(*value));
        if (!millis) return std::unexpected(std::move(millis).error());
        // hwmon values are millidegrees parsed as floating point: a file holding "45500" gives
        // 45.5.
        return *millis / 1000;
      }();
      if (celsius) {
        readings.push_back(*celsius);
      } else {
        ++warnings;
      }
    }
  } else {
    for (const std::string& zone : Glob(Under(root, "sys/class/thermal/thermal_zone*"))) {
      errors::Result<double> celsius = [&]() -> errors::Result<double> {
        errors::Result<std::string> type = ReadFile(zone + "/type");
        if (!type) return std::unexpected(std::move(type).error());
        errors::Result<std::string> value = ReadFile(zone + "/temp");
        if (!value) return std::unexpected(std::move(value).error());
        // Zone temperatures must be whole integers: "-2500" gives -2.5.
        errors::Result<std::int64_t> millis = ParseSigned(Trim(*value));
        if (!millis) return std::unexpected(std::move(millis).error());
        return static_cast<double>(*millis) / 1000;
      }();
      if (celsius) {
        readings.push_back(*celsius);
      } else {
        ++warnings;
      }
    }
  }
  // Readings already collected are dropped here: five good sensors and one unreadable one give
  // "Number of warnings: 1" and no readings.
  if (warnings > 0) return errors::Fail("Number of warnings: " + std::to_string(warnings));
  return readings;
}

}  // namespace host
