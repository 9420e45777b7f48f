// Checking a login password against the administrator's stored crypt hash.
//
// The stored text picks the format by its prefix, in this order: "$1$"
// MD5-crypt, "$5$" SHA-256-crypt, "$6$" SHA-512-crypt, "$apr1$" APR1,
// "$y$"/"$gy$" yescrypt, and bcrypt for everything else (so "*", "!" and
// locked "!$6$..." hashes fall to bcrypt and never match). The whole hash
// text is recomputed from the password and compared in constant time.
//
//   if (!pass::Verify(password, conf.Password)) refuse();
//
// Verify is stateless and safe to call from any number of threads; bcrypt
// and SHA-crypt can take tens of milliseconds, so keep it off I/O threads.
#pragma once

#include <string_view>

#include "pkg/errors/errors.hpp"

namespace pass {

// Succeeds when `password` (raw bytes, no normalisation) matches `stored`.
// The error's text is for debugging only; callers treat every error alike.
errors::Result<void> Verify(std::string_view password, std::string_view stored);

}  // namespace pass
