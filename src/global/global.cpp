#include "global/global.hpp"

#include "pkg/id/id.hpp"

namespace global {

// Both are defined in this one file so that LoginID is drawn before the key.
const std::string LoginID = id::UUID();
const jwt::JWT Signer = jwt::NewJWT(id::UUID(), 2592000);

config::Config Conf;
std::unique_ptr<app::Apper> App;

}  // namespace global
