// The configuration of the running agent: the option record, settled once at
// start-up by Open and read-only afterwards (global::Conf).
//
//   auto conf = config::Open(argc, argv);
//   if (!conf) return conf.error();
//   std::string addr = conf->ServerAddr();
#pragma once

#include <span>
#include <string>

#include "config/flag.hpp"
#include "pkg/errors/errors.hpp"

namespace config {

// The options with their operations (ServerAddr, DefaultUser), as one value.
struct Config : Flag {};

// getFlag on the process arguments; no Config when it fails.
errors::Result<Config> Open(int argc, char** argv);
errors::Result<Config> Open(std::span<const std::string> argv);

}  // namespace config
