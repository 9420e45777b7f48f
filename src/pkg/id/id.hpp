// Random identifiers and random bytes from the kernel's secure source.
//
// UUID() is the text of a fresh RFC 4122 version-4 UUID without its dashes:
// 32 lowercase hexadecimal digits, the 13th always '4', the 17th one of
// 8, 9, a, b. It cannot fail: when the kernel cannot deliver random bytes the
// process aborts, since every identifier and key of the agent depends on it.
#pragma once

#include <span>
#include <string>

#include "pkg/errors/errors.hpp"

namespace id {

std::string UUID();

// Fills out with bytes from getrandom(2); the error names the failing call.
errors::Result<void> ReadRandom(std::span<unsigned char> out);

}  // namespace id
