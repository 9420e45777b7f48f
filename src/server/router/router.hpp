// The agent's HTTP front: builds the engine for release or debug mode,
// registers the routes in their fixed order and serves. The order is the
// access rule: routes registered before the login gate is added are public,
// everything after it (and every unmatched request) passes the gate.
//
//   errors::Error err = router::NewRouter(conf.Debug, conf.ServerAddr());
//
// Tests build the same engine without a socket and Start() it:
//
//   auto e = router::BuildRouter(false);
//   auto port = e->Start("127.0.0.1:0");
#pragma once

#include <memory>
#include <string>

#include "pkg/engine/engine.hpp"
#include "pkg/errors/errors.hpp"

namespace router {

// Builds the engine, registers every route and serves on address until the
// listener fails; returns that failure.
errors::Error NewRouter(bool debug, std::string address);

// The engine with every route registered, ready to Run or Start.
std::unique_ptr<engine::Engine> BuildRouter(bool debug);

// newDebugRouter when debug is set, else newReleaseRouter.
std::unique_ptr<engine::Engine> newRouter(bool debug);
// A bare release-mode engine with the recovery stage.
std::unique_ptr<engine::Engine> newReleaseRouter();
// The engine's debug set-up: access logger, then recovery.
std::unique_ptr<engine::Engine> newDebugRouter();

// The handler of "/" for every method: the empty envelope {}.
boost::asio::awaitable<void> Root(engine::Context& ctx);

}  // namespace router
