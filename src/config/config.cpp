#include "config/config.hpp"

#include <openssl/crypto.h>

#include <vector>

namespace config {

errors::Result<Config> Open(std::span<const std::string> argv) {
  auto flag = getFlag(argv);
  if (!flag) return std::unexpected(std::move(flag).error());
  return Config{std::move(*flag)};
}

errors::Result<Config> Open(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto conf = Open(args);
  // The copies may hold a clear-text --password.
  for (std::string& a : args) OPENSSL_cleanse(a.data(), a.size());
  return conf;
}

}  // namespace config
