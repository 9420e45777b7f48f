// Accepting connections and serving each one in its own coroutine.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "pkg/engine/engine_impl.hpp"
#include "pkg/engine/output.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace engine {

namespace http = boost::beast::http;
using asio::ip::tcp;
using asio::redirect_error;
using asio::use_awaitable;

namespace {

// Largest request head accepted; a larger one is answered with 431.
constexpr std::size_t kHeadLimit = 64 * 1024;
// Room for a full head plus what arrives with it; the buffer starts small
// and is shrunk again after an unusually large request.
constexpr std::size_t kBufferLimit = kHeadLimit + 16 * 1024;
// Capacity above which an emptied buffer is released between requests.
constexpr std::size_t kIdleBuffer = 8 * 1024;
// Far more than a panel opens, few enough for a router's descriptor limit.
constexpr int kMaxConnections = 256;

// A plain error answer for a request the engine cannot even route; the
// connection closes after it.
asio::awaitable<void> Reject(tcp::socket& socket, unsigned version, http::status status) {
  // The status line and the body share the reason text, so a 431 answer has the body "431 Request
  // Header Fields Too Large". Write errors are ignored, because the caller closes the connection
  // afterwards.
  const auto reason = http::obsolete_reason(status);
  std::string body = std::to_string(static_cast<unsigned>(status));
  body.append(" ").append(reason.data(), reason.size());
  std::string out = version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  out.append(body).append("\r\n");
  out.append("Content-Type: text/plain; charset=utf-8\r\n");
  out.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  out.append("Date: ").append(timefmt::HttpDate(std::time(nullptr))).append("\r\n");
  out.append("Connection: close\r\n\r\n").append(body);
  boost::system::error_code ec;
  co_await asio::async_write(socket, asio::buffer(out), redirect_error(use_awaitable, ec));
}

// Compares categories with one known Beast HTTP error, so every Beast parse error matches and
// socket errors do not.
bool IsHttpError(const boost::system::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category();
}

// Resource shortages that may pass; Accept backs off and retries instead of stopping.
bool TemporaryAcceptError(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

// Failures of one pending connection that say nothing about the listener.
bool ConnectionAcceptError(int err) {
  switch (err) {
    case EINTR: case ECONNABORTED: case EPROTO: case EPERM: case ENETDOWN: case ENOPROTOOPT:
    case EHOSTDOWN: case ENONET: case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Engine::Impl::Launch(Listener listener, int thread_count) {
  // The concurrency hint is at least 1, while the number of run threads still follows
  // thread_count.
  ioc = std::make_unique<asio::io_context>(thread_count > 1 ? thread_count : 1);
  acceptor.emplace(*ioc);
  // The acceptor takes over the descriptor made by Listen, so the protocol must match the family
  // it was bound with.
  acceptor->assign(listener.family == AF_INET6 ? tcp::v6() : tcp::v4(), listener.fd);
  listen_text = listener.text;
  serve_error.reset();
  // Accept is spawned before any thread runs, so it is already queued when run starts.
  asio::co_spawn(*ioc, Accept(), asio::detached);
  for (int i = 0; i < thread_count; ++i) threads.emplace_back([this] { ioc->run(); });
}

// The context is stopped and its threads joined before the acceptor and the context are destroyed,
// so no handler runs while they go away. A second call, or a call without Launch, returns at once.
void Engine::Impl::Shutdown() {
  if (!ioc) return;
  ioc->stop();
  for (auto& t : threads) t.join();
  threads.clear();
  acceptor.reset();
  // Destroys the coroutine frames of open connections, closing them.
  ioc.reset();
}

asio::awaitable<void> Engine::Impl::Accept() {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor);
  std::chrono::milliseconds pause{0};
  boost::system::error_code ec;
  for (;;) {
    // While the cap is reached, new connections wait in the kernel backlog, and this loop checks
    // again every 10 ms until a session ends.
    while (connections.load() >= kMaxConnections) {
      timer.expires_after(std::chrono::milliseconds(10));
      co_await timer.async_wait(redirect_error(use_awaitable, ec));
    }
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // accept4 so that the socket is close-on-exec from its first moment:
    // child processes started meanwhile must not inherit it.
    const int fd = ::accept4(acceptor->native_handle(), reinterpret_cast<sockaddr*>(&peer), &len,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int err = errno;
      // With nothing pending, it waits until the listening socket is readable. An error from that
      // wait ends the accept loop and is recorded in serve_error.
      if (err == EAGAIN || err == EWOULDBLOCK) {
        co_await acceptor->async_wait(tcp::acceptor::wait_read, redirect_error(use_awaitable, ec));
        if (ec) {
          serve_error = errors::Error{"accept tcp " + listen_text + ": " + ec.message()};
          break;
        }
        continue;
      }
      // Errors of a single pending connection are skipped at once, without a pause.
      if (ConnectionAcceptError(err)) continue;
      if (!TemporaryAcceptError(err)) {
        serve_error = errors::Error{"accept tcp " + listen_text + ": " + errors::ErrnoText(err)};
        break;
      }
      // The pause starts at 5 ms and doubles on each further failure up to 1000 ms (5, 10, 20 …
      // 640, 1000); a successful accept resets it.
      pause = pause.count() == 0 ? std::chrono::milliseconds(5)
                                 : std::min(pause * 2, std::chrono::milliseconds(1000));
      logger::Print("engine: cannot accept a connection (" + errors::ErrnoText(err) +
                    "); trying again in " + std::to_string(pause.count()) + "ms");
      timer.expires_after(pause);
      co_await timer.async_wait(redirect_error(use_awaitable, ec));
      continue;
    }
    pause = std::chrono::milliseconds(0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    tcp::socket socket(executor);
    // If Asio cannot adopt the descriptor, nothing owns it, so it is closed here.
    socket.assign(peer.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
      ::close(fd);
      continue;
    }
    // Counted before the spawn; the Count guard in Session decrements the counter on every exit
    // from that coroutine.
    ++connections;
    asio::co_spawn(executor, Session(std::move(socket), IPText(&peer)), asio::detached);
  }
  // Reached only after a fatal accept error has been recorded in serve_error; stopping the context
  // lets the run threads return.
  ioc->stop();
}

asio::awaitable<void> Engine::Impl::Session(tcp::socket socket, std::string peer) {
  struct Count {
    std::atomic<int>& n;
    ~Count() { --n; }
  } count{connections};
  // kBufferLimit is the buffer's maximum size, so a head that does not fit gives buffer_overflow,
  // which is answered with 431 below.
  boost::beast::flat_buffer buffer(kBufferLimit);
  // Asio reports I/O failures as values here; anything thrown is a failure
  // of a chain without a recovery stage, and only ends this connection.
  try {
    for (;;) {
      // Each request gets a fresh parser, but the buffer is kept, so bytes of a pipelined next
      // request that were already read are not lost.
      ContextImpl::Parser parser;
      parser.header_limit(kHeadLimit);
      parser.body_limit(boost::none);
      boost::system::error_code ec;
      co_await http::async_read_header(socket, buffer, parser, redirect_error(use_awaitable, ec));
      if (ec) {
        // A clean end of stream or a cut-off head closes the connection silently. Other parse
        // errors get 400, and socket errors get no answer.
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
          co_await Reject(socket, 11, http::status::request_header_fields_too_large);
        else if (ec == http::error::bad_version)
          co_await Reject(socket, 11, http::status::http_version_not_supported);
        else if (IsHttpError(ec) && ec != http::error::end_of_stream &&
                 ec != http::error::partial_message)
          co_await Reject(socket, 11, http::status::bad_request);
        break;
      }
      // Beast encodes HTTP/1.0 as 10 and HTTP/1.1 as 11; every other version is refused with 505.
      const unsigned version = parser.get().version();
      if (version != 10 && version != 11) {
        co_await Reject(socket, 11, http::status::http_version_not_supported);
        break;
      }
      auto target = ParseTarget(parser.get().target());
      if (!target) {
        co_await Reject(socket, version, http::status::bad_request);
        break;
      }
      ContextImpl ctx(socket, buffer, parser, std::move(*target), peer);
      std::string failure;
      try {
        co_await Dispatch(ctx);
      } catch (const std::exception& e) {
        failure = e.what();
        // An exception with an empty what() still gets a text, so the check below sees the
        // failure.
        if (failure.empty()) failure = "unknown exception";
      } catch (...) {
        failure = "unknown exception";
      }
      if (!failure.empty()) {
        logger::Print("engine: a request failed without a recovery stage: " + failure);
        // An answer that has already begun cannot be replaced, so 500 is sent only if nothing was
        // written; the connection closes in both cases.
        if (!ctx.Written()) co_await ctx.Send(500, {}, {});
        break;
      }
      // Finish reports whether the connection can carry another request; false ends the loop.
      const bool reusable = co_await ctx.Finish();
      if (!reusable) break;
      // Only an empty buffer is shrunk, so read-ahead bytes are never discarded.
      if (buffer.capacity() > kIdleBuffer && buffer.size() == 0) buffer.shrink_to_fit();
    }
  } catch (const std::exception& e) {
    logger::Print(std::string("engine: connection ended: ") + e.what());
  }
  boost::system::error_code ignored;
  // Shutting down the send side before close tells the client that no more data follows.
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

asio::awaitable<void> Engine::Impl::Dispatch(ContextImpl& ctx) {
  const std::string_view method = ctx.Method();
  const std::string_view path = ctx.Path();
  // A matched route runs its own chain. Without a match, a path that differs only by a trailing
  // slash is redirected, except for CONNECT and "/". Every other request runs the global stages
  // with 404 preset. The default 404 text is sent only if those stages neither wrote anything nor
  // changed the status.
  if (const MethodRoutes* table = routes.Find(method)) {
    const RouteMatch m = table->Match(path);
    if (m.route) {
      ctx.SetParam(m.route->param, m.value);
      ctx.Run(&m.route->chain);
      co_await ctx.Next();
      co_return;
    }
    if (method != "CONNECT" && path != "/" && table->SlashVariantMatches(path)) {
      co_await Redirect(ctx);
      co_return;
    }
  }
  ctx.SetStatus(404);
  ctx.Run(&stages);
  co_await ctx.Next();
  if (!ctx.Written() && ctx.Status() == 404)
    co_await ctx.Send(404, "text/plain", "404 page not found");
}

asio::awaitable<void> Engine::Impl::Redirect(ContextImpl& ctx) {
  const std::string location =
      RedirectLocation(ctx.Path(), ctx.RawQuery(), ctx.Header("X-Forwarded-Prefix"));
  // GET gets 301 with a short HTML link and HEAD gets only the content type. Other methods get 307
  // with no body and no content type.
  const bool get = ctx.Method() == "GET";
  // 307 makes the client repeat the method and the body.
  const int status = get ? 301 : 307;
  if (debug()) {
    char code[16];
    std::snprintf(code, sizeof code, "%d", status);
    DebugNotice(std::string("redirecting request ") + code + ": " + std::string(ctx.Path()) +
                " --> " + location);
  }
  ctx.ResponseHeaders().set(http::field::location, location);
  std::string body;
  std::string_view content_type;
  if (get || ctx.Method() == "HEAD") content_type = "text/html; charset=utf-8";
  // The location is HTML-escaped because it is built from the request path, the query and the
  // X-Forwarded-Prefix header.
  if (get) body = "<a href=\"" + HtmlEscape(location) + "\">Moved Permanently</a>.\n";
  co_await ctx.Send(status, content_type, std::move(body));
}

}  // namespace engine
