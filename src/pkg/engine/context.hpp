// The request context every stage and handler receives: the request, the
// answer being built, route parameters, and the rest of the chain.
//
// Blocking work goes through blocking::Run (pkg/blocking).
//
// Chains follow the onion model: a stage either answers and returns (the
// chain stops there), or awaits Next() and may act after it returns.
//
//   engine::Handler gate = [](engine::Context& ctx) -> asio::awaitable<void> {
//     if (!Allowed(ctx)) co_return co_await ctx.Send(200, "text/plain", "no");
//     co_await ctx.Next();
//   };
//
// g++ 12 miscompiles some coroutine expressions: keep co_await out of &&, ||
// and ?:, and build any temporary with a destructor (a string made by +, a
// model whose method gives the body) into a local before the co_await:
//
//   std::string body = Model{...}.MarshalJSON();
//   co_await ctx.Send(200, kJson, std::move(body));
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/fields.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace engine {

namespace asio = boost::asio;

class Context;
using Handler = std::function<asio::awaitable<void>(Context&)>;

class Context {
 public:
  virtual ~Context() = default;

  // ---- the request -------------------------------------------------------
  virtual std::string_view Method() const = 0;  // as received, e.g. "GET"
  virtual std::string_view Target() const = 0;  // the raw request target
  // The percent-decoded path, which routes are matched on.
  virtual std::string_view Path() const = 0;
  // The query after '?', raw; empty when the target had none.
  virtual std::string_view RawQuery() const = 0;
  // The host of an absolute-form target, else the Host header as received.
  virtual std::string_view Host() const = 0;
  // First value of a request header (case-insensitive name), empty if absent.
  virtual std::string_view Header(std::string_view name) const = 0;
  virtual bool HasHeader(std::string_view name) const = 0;
  // Every value of a request header, in the order of the lines.
  virtual std::vector<std::string_view> HeaderValues(std::string_view name) const = 0;
  // All request header lines, in order (for reports that print the request).
  virtual const boost::beast::http::fields& RequestHeaders() const = 0;
  virtual std::string_view HttpVersion() const = 0;  // "HTTP/1.1"
  // A route parameter, e.g. "filepath" of "/fileserve/*filepath"; empty if none.
  virtual std::string_view Param(std::string_view name) const = 0;
  // The peer's address, or the first X-Forwarded-For / X-Real-IP entry.
  virtual std::string ClientIP() const = 0;

  // The next piece of the request body; an empty view at its end. The view
  // stays valid until the next call. A failed read gives its error text.
  virtual asio::awaitable<errors::Result<std::string_view>> ReadBody() = 0;

  // ---- the answer --------------------------------------------------------
  virtual void SetStatus(int status) = 0;
  virtual int Status() const = 0;
  virtual boost::beast::http::fields& ResponseHeaders() = 0;
  // True once the status line has been (or is being) sent.
  virtual bool Written() const = 0;

  // Sends the whole answer in one write: status, headers, Content-Length and
  // body (no body for HEAD). A failed write is recorded with AddError.
  virtual asio::awaitable<void> Send(std::string body) = 0;
  asio::awaitable<void> Send(int status, std::string_view content_type, std::string body);

  // Streaming: send the status line and headers now (set Content-Length
  // first), then the body in pieces. Each returns false once the connection
  // failed; for HEAD the body calls send nothing and return true.
  virtual asio::awaitable<bool> WriteHeader() = 0;
  virtual asio::awaitable<bool> Write(std::string_view data) = 0;
  // Sends length bytes of an open file from offset, in bounded pieces; ends
  // early (returning false) if the file shrinks or a read fails.
  virtual asio::awaitable<bool> WriteFile(int fd, std::uint64_t offset, std::uint64_t length) = 0;

  // Errors recorded during handling; the debug access log lists them.
  virtual void AddError(std::string text) = 0;
  virtual const std::vector<std::string>& Errors() const = 0;

  // ---- the chain ---------------------------------------------------------
  // Runs the rest of the chain and returns when it is done.
  virtual asio::awaitable<void> Next() = 0;
};

}  // namespace engine
