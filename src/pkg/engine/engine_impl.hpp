// The engine's shared state: stage lists, routes, and the serving machinery
// (one io_context, the acceptor, the connection count).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pkg/engine/context_impl.hpp"
#include "pkg/engine/engine.hpp"
#include "pkg/engine/listen.hpp"
#include "pkg/engine/route_table.hpp"

namespace engine {

struct Engine::Impl {
  Mode mode = Mode::kRelease;
  std::vector<Handler> stages;
  RouteTable routes;

  std::unique_ptr<asio::io_context> ioc;
  std::optional<asio::ip::tcp::acceptor> acceptor;
  std::string listen_text;
  std::vector<std::thread> threads;
  std::atomic<int> connections{0};
  std::optional<errors::Error> serve_error;

  bool debug() const { return mode == Mode::kDebug; }
  // Takes over the listening socket and starts accepting; serve_error is
  // set (and the io_context stopped) when accepting fails for good.
  void Launch(Listener listener, int threads);
  asio::awaitable<void> Accept();
  asio::awaitable<void> Session(asio::ip::tcp::socket socket, std::string peer);
  asio::awaitable<void> Dispatch(ContextImpl& ctx);
  asio::awaitable<void> Redirect(ContextImpl& ctx);
  void Shutdown();
};

}  // namespace engine
