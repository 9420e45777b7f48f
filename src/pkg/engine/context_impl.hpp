// The engine's Context: one per request, living in the connection's
// coroutine. Reads the body on demand through a buffer_body parser and
// writes the answer straight to the socket.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <memory>
#include <string>
#include <vector>

#include "pkg/engine/context.hpp"
#include "pkg/engine/url.hpp"

namespace engine {

class ContextImpl final : public Context {
 public:
  using Parser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

  ContextImpl(asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer, Parser& parser,
              RequestTarget target, const std::string& peer_ip);

  std::string_view Method() const override;
  std::string_view Target() const override;
  std::string_view Path() const override { return target_.path; }
  std::string_view RawQuery() const override { return target_.raw_query; }
  std::string_view Host() const override;
  std::string_view Header(std::string_view name) const override;
  bool HasHeader(std::string_view name) const override;
  std::vector<std::string_view> HeaderValues(std::string_view name) const override;
  const boost::beast::http::fields& RequestHeaders() const override;
  std::string_view HttpVersion() const override;
  std::string_view Param(std::string_view name) const override;
  std::string ClientIP() const override;
  asio::awaitable<errors::Result<std::string_view>> ReadBody() override;

  void SetStatus(int status) override;
  int Status() const override { return status_; }
  boost::beast::http::fields& ResponseHeaders() override { return response_; }
  bool Written() const override { return written_; }
  using Context::Send;
  asio::awaitable<void> Send(std::string body) override;
  asio::awaitable<bool> WriteHeader() override;
  asio::awaitable<bool> Write(std::string_view data) override;
  asio::awaitable<bool> WriteFile(int fd, std::uint64_t offset, std::uint64_t length) override;
  void AddError(std::string text) override { errors_.push_back(std::move(text)); }
  const std::vector<std::string>& Errors() const override { return errors_; }
  asio::awaitable<void> Next() override;

  // ---- engine side -------------------------------------------------------
  void Run(const std::vector<Handler>* chain) { chain_ = chain; }
  void SetParam(std::string_view name, std::string_view value);
  // After the chain: whether the connection may carry another request. Reads
  // and drops an unread request body up to a bound first.
  asio::awaitable<bool> Finish();

 private:
  std::string Head();
  asio::awaitable<bool> WriteRaw(std::string_view head, std::string_view body);
  bool BodyAllowed() const;
  bool HeadOnly() const;
  // Whether the answer went out whole (as far as the client can tell).
  bool Complete() const;

  asio::ip::tcp::socket& socket_;
  boost::beast::flat_buffer& buffer_;
  Parser& parser_;
  RequestTarget target_;
  const std::string& peer_ip_;
  std::string param_name_;
  std::string param_value_;

  const std::vector<Handler>* chain_ = nullptr;
  std::size_t next_ = 0;

  int status_ = 200;
  boost::beast::http::fields response_;
  bool written_ = false;
  bool broken_ = false;
  bool keep_alive_ = true;
  bool continue_sent_ = false;
  // Declared Content-Length of the answer; unknown when the body ends with
  // the connection.
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  std::uint64_t declared_ = kUnknown;
  std::uint64_t sent_ = 0;
  std::unique_ptr<char[]> body_buffer_;
  std::vector<std::string> errors_;
};

// Whether text is an IPv4 or IPv6 address (no brackets, no zone).
bool IsIP(std::string_view text);

}  // namespace engine
