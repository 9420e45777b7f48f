// Pieces of the access log line, exposed for tests.
#pragma once

#include <chrono>
#include <string>

namespace engine {

// A duration the way the access log shows it: "0s", "850ns", "1.5µs",
// "12.345ms", "2.5s", "1m30s", "1h0m0s"; up to nine fractional digits,
// trailing zeros dropped.
std::string DurationText(std::chrono::nanoseconds d);

}  // namespace engine
