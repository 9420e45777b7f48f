// The login gate: a stage that lets a request through only when its "auth"
// cookie holds a token signed by this run of the process that carries
// global::LoginID. Anything else is answered with the envelope
// {"error":"请先登录","success":-1001} (status 200) and the chain stops.
//
//   engine->Use(middleware::IsLogin());   // every later route is gated
#pragma once

#include "pkg/engine/context.hpp"

namespace middleware {

engine::Handler IsLogin();

}  // namespace middleware
