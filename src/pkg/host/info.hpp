// Host information: names, distribution, kernel and uptime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace host {

// The distribution's identifier in lower case ("debian", "ubuntu", "amazon")
// and its release, from the release files under <root>/etc: lsb-release
// first, then debian_version ("raspbian" where usr/bin/raspi-config exists),
// redhat-release and alpine-release, last os-release (ID and VERSION). Empty
// where no file tells.
struct Platform {
  std::string name;
  std::string version;
};
Platform ReadPlatform(std::string_view root = "/");

struct Info {
  std::string hostname;
  Platform platform;
  std::string kernel_version;  // uname release
  std::string arch;            // uname machine
  std::uint64_t uptime = 0;    // whole seconds since boot
};

// Live host: uname and sysinfo, plus the files under root. The host name is
// uname's node name, or <root>/proc/sys/kernel/hostname when that is empty or
// 64 characters or longer. Fails with the system's text.
errors::Result<Info> ReadInfo(std::string_view root = "/");

}  // namespace host
