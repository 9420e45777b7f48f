// The HTTP engine: a path router with per-route chains of stages, trailing-
// slash redirects, a not-found chain, and an HTTP/1.0 and 1.1 server on
// Asio/Beast with one coroutine per connection.
//
// A route's chain is a copy of the global stages at the moment the route is
// registered, followed by its handler; the not-found chain is the global list
// as it stands when serving starts.
//
//   engine::Engine e(engine::Mode::kRelease);
//   e.Use("recovery", engine::Recovery(false));
//   e.Handle("GET", "/", "server::router::Root", root);
//   errors::Error err = e.Run("0.0.0.0:9932");  // returns only on failure
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pkg/engine/context.hpp"
#include "pkg/errors/errors.hpp"

namespace engine {

enum class Mode { kRelease, kDebug };

class Engine {
 public:
  // A bare engine. In debug mode it writes the debug-mode warning.
  explicit Engine(Mode mode);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The debug set-up: warns that the access logger and recovery come
  // attached, then adds both as global stages.
  static std::unique_ptr<Engine> Default();

  Mode mode() const;

  // Adds a global stage; only routes registered afterwards see it.
  void Use(Handler stage);
  // Registers a route. The path may end in a catch-all "*name" element. In
  // debug mode writes the route line with the chain's length.
  void Handle(std::string method, std::string path, std::string handler_name, Handler handler);

  // Listens on "host:port" and serves until the listener fails; returns that
  // failure (e.g. "listen tcp 0.0.0.0:80: bind: address already in use").
  errors::Error Run(std::string_view address);

  // For tests: listen (port 0 picks a free one) and report the bound port,
  // then serve on `threads` threads in the background until Stop().
  errors::Result<std::uint16_t> Start(std::string_view address, int threads = 1);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The recovery stage: an exception escaping the rest of the chain becomes a
// report on standard error and status 500 with an empty body.
Handler Recovery(bool debug);
// The access logger: one line on standard output per request, coloured
// when standard output is a terminal and TERM is not "dumb".
Handler AccessLogger();
// Receives each access-log line whole, its line break(s) included.
using LogWriter = std::function<void(std::string_view)>;
// The access logger writing to out instead; colours only when asked.
Handler AccessLogger(LogWriter out, bool colours = false);

}  // namespace engine
