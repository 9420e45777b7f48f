/*
 * Implements the public Engine by forwarding to an Impl that holds the mode, the global stage
 * list, the route table and the serving machinery. Handle copies the stages registered so far into
 * each route's chain, so the order of Use and Handle calls fixes which stages a route sees. Run
 * serves on the calling thread and returns once the io_context stops, while Start hands serving to
 * background threads and returns the bound port. Stop and the destructor both go through
 * Impl::Shutdown.
 */
#include "pkg/engine/engine.hpp"

#include <unistd.h>

#include <cstdio>

#include "pkg/engine/engine_impl.hpp"
#include "pkg/engine/output.hpp"

namespace engine {

// In debug mode the two warnings are written as soon as the engine exists, before any route line.
Engine::Engine(Mode mode) : impl_(std::make_unique<Impl>()) {
  impl_->mode = mode;
  if (mode == Mode::kDebug) {
    DebugNotice("[WARNING] Debug mode: routes, redirects and every request are printed here.");
    DebugNotice("[WARNING] For release mode, start the agent without --debug.");
  }
}

// Shuts serving down while impl_ still exists, so it runs before impl_ is destroyed.
Engine::~Engine() { Stop(); }

std::unique_ptr<Engine> Engine::Default() {
  // Written before the engine is built, so this notice comes ahead of the constructor's debug
  // warnings.
  DebugNotice(
      "[WARNING] This engine comes with the access log and the failure recovery stage "
      "already attached.");
  // The logger goes in first and recovery second, so every route registered afterwards starts with
  // these two stages; one more handler makes "(3 handlers)".
  auto e = std::make_unique<Engine>(Mode::kDebug);
  e->Use(AccessLogger());
  e->Use(Recovery(true));
  return e;
}

Mode Engine::mode() const { return impl_->mode; }

void Engine::Use(Handler stage) { impl_->stages.push_back(std::move(stage)); }

void Engine::Handle(std::string method, std::string path, std::string handler_name,
                    Handler handler) {
  Route route;
  // A copy, not a reference: stages added by later Use calls never reach this route.
  route.chain = impl_->stages;
  route.chain.push_back(std::move(handler));
  if (impl_->debug()) {
    char count[32];
    // With one global stage plus the handler this gives " (2 handlers)".
    std::snprintf(count, sizeof count, " (%zu handlers)", route.chain.size());
    // Method and path are padded to fixed columns (6 and 25) so the route lines line up.
    DebugNotice(PadRight(method, 6) + " " + PadRight(path, 25) + " --> " + handler_name + count);
  }
  route.path = std::move(path);
  impl_->routes.For(method).Add(std::move(route));
}

errors::Error Engine::Run(std::string_view address) {
  if (impl_->debug()) {
    DebugNotice(
        "[WARNING] Every proxy is trusted: the client address is taken from "
        "X-Forwarded-For or X-Real-IP whenever they hold one.");
    DebugNotice("Listening and serving HTTP on " + std::string(address));
  }
  auto listener = Listen(address);
  errors::Error err;
  if (!listener) {
    err = std::move(listener).error();
  } else {
    // Zero threads here: Run itself drives the io_context on the calling thread in the next line.
    impl_->Launch(std::move(*listener), 0);
    impl_->ioc->run();
    // run() returns when Launch records an accept failure, or when the io_context stops for
    // another reason, which gets the generic message.
    err = impl_->serve_error.value_or(errors::Error{"serving stopped"});
    // Releases the acceptor and connections before Run hands back the error.
    impl_->Shutdown();
  }
  if (impl_->debug()) {
    std::string line(kDebugTag);
    line.append("[ERROR] ").append(err.message).append("\n");
    WriteOut(STDERR_FILENO, line);
  }
  return err;
}

errors::Result<std::uint16_t> Engine::Start(std::string_view address, int threads) {
  // A second Start first ends any earlier serving on this engine.
  Stop();
  auto listener = Listen(address);
  if (!listener) return std::unexpected(std::move(listener).error());
  // Read before the listener is moved away; with port 0 this is the port the system chose.
  const std::uint16_t port = listener->port;
  // At least one background thread, because Start returns instead of running the io_context
  // itself.
  impl_->Launch(std::move(*listener), threads < 1 ? 1 : threads);
  return port;
}

void Engine::Stop() { impl_->Shutdown(); }

}  // namespace engine
