// The process-wide values. LoginID and Signer are made during static
// initialisation, before main; Conf and App are written by runApp before the
// server listens. All four are only read once serving starts, which is why
// handlers read them without locks.
//
//   jwt::Claims c = global::Signer.Decode(token);
//   bool ok = c.valid && c.id == global::LoginID;
#pragma once

#include <memory>
#include <string>

#include "config/config.hpp"
#include "pkg/app/app.hpp"
#include "pkg/jwt/jwt.hpp"

namespace global {

// A fresh UUID per process: tokens carry it, so a restart logs everyone out.
extern const std::string LoginID;
// Signs and checks login tokens; its key is a second, separate UUID, drawn
// after LoginID, and tokens live 2592000 seconds (30 days).
extern const jwt::JWT Signer;
// The settled options (administrator name and stored password hash included).
extern config::Config Conf;
// The device back-end.
extern std::unique_ptr<app::Apper> App;

}  // namespace global
