// Small file and text helpers shared by the host readers. Every reader takes
// the root of the tree it reads, so tests point it at a fixture directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace host {

// root joined with a path relative to it: Under("/", "proc/stat") is
// "/proc/stat", Under("/tmp/t", "proc/stat") is "/tmp/t/proc/stat".
std::string Under(std::string_view root, std::string_view rel);

// The whole file; fails with "open PATH: ..." or "read PATH: ...".
errors::Result<std::string> ReadFile(const std::string& path);

bool Exists(const std::string& path);

// The text cut at each "\n"; a last line without newline is kept when it is
// not empty.
std::vector<std::string_view> Lines(std::string_view text);

// Without surrounding white space (space, \t, \n, \v, \f, \r).
std::string_view Trim(std::string_view text);

// Paths matching a glob pattern in name order; none on no match or error.
std::vector<std::string> Glob(const std::string& pattern);

// Number parsers whose messages quote the rejected text:
// parsing "12x": invalid syntax / parsing "99999999999": value out of range.
errors::Result<std::uint64_t> ParseUnsigned(std::string_view text, int base, int bits);
errors::Result<std::int64_t> ParseSigned(std::string_view text);
errors::Result<double> ParseFloat(std::string_view text);

}  // namespace host
