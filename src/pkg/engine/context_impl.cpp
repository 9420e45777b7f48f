/*
 * Implements the request context over one Beast request parser and the connection's socket.
 * Handlers read the body in fixed pieces through ReadBody. They answer either with Send, one
 * gather write of head and body, or with WriteHeader followed by Write and WriteFile, while
 * written_, broken_, declared_ and sent_ track what went out. Head composes the status line and
 * headers and decides on Connection: close. After the chain, Finish sends a default answer if none
 * was written, then reports whether the connection can carry another request, draining unread body
 * up to a limit.
 */
#include "pkg/engine/context_impl.hpp"

#include <arpa/inet.h>
#include <unistd.h>

#include <array>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <ctime>

#include "pkg/blocking/blocking.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace engine {

namespace http = boost::beast::http;
using asio::redirect_error;
using asio::use_awaitable;

namespace {

// Pieces of request body handed to the handler, and of files sent out:
// small enough to keep an idle router's memory low, large enough to stream.
constexpr std::size_t kBodyPiece = 16 * 1024;
constexpr std::size_t kFilePiece = 32 * 1024;
// An unread request body is read and dropped up to this much so that the
// connection can carry the next request; beyond it the connection closes.
constexpr std::uint64_t kDrainLimit = 256 * 1024;

// ASCII case-insensitive comparison for header tokens such as "100-continue" and "close".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Strips ASCII whitespace at both ends. An all-space string gives an empty view.
std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// Turns an I/O error into log text. Any kind of early end becomes "unexpected EOF", system errors
// get the operation name and errno text, and others get their category's own message.
std::string IoErrorText(std::string_view op, const boost::system::error_code& ec) {
  if (ec == asio::error::eof || ec == http::error::partial_message ||
      ec == http::error::end_of_stream)
    return "unexpected EOF";
  if (ec.category() == boost::system::system_category())
    return std::string(op) + ": " + errors::ErrnoText(ec.value());
  return ec.message();
}

}  // namespace

// inet_pton needs a NUL-terminated string, so the text is copied into a stack buffer. The
// 45-character bound covers the longest textual IPv6 form, and longer input is rejected before the
// copy.
bool IsIP(std::string_view text) {
  if (text.empty() || text.size() > 45) return false;
  char buf[64];
  text.copy(buf, text.size());
  buf[text.size()] = '\0';
  unsigned char out[16];
  return ::inet_pton(AF_INET, buf, out) == 1 || ::inet_pton(AF_INET6, buf, out) == 1;
}

// The content type is set only when non-empty, so a caller can set the header beforehand and pass
// an empty one.
asio::awaitable<void> Context::Send(int status, std::string_view content_type, std::string body) {
  SetStatus(status);
  if (!content_type.empty()) ResponseHeaders().set(http::field::content_type, content_type);
  co_await Send(std::move(body));
}

// Keeps references to the connection's socket, buffer and parser, which must outlive the context.
// keep_alive_ starts from what the request itself asked for.
ContextImpl::ContextImpl(asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer,
                         Parser& parser, RequestTarget target, const std::string& peer_ip)
    : socket_(socket),
      buffer_(buffer),
      parser_(parser),
      target_(std::move(target)),
      peer_ip_(peer_ip),
      keep_alive_(parser.keep_alive()) {}

std::string_view ContextImpl::Method() const { return parser_.get().method_string(); }
std::string_view ContextImpl::Target() const { return parser_.get().target(); }

std::string_view ContextImpl::Host() const {
  if (!target_.host.empty()) return target_.host;
  return Header("Host");
}

std::string_view ContextImpl::Header(std::string_view name) const {
  const auto& fields = RequestHeaders();
  auto it = fields.find(name);
  return it == fields.end() ? std::string_view{} : std::string_view(it->value());
}

bool ContextImpl::HasHeader(std::string_view name) const {
  return RequestHeaders().count(name) > 0;
}

std::vector<std::string_view> ContextImpl::HeaderValues(std::string_view name) const {
  std::vector<std::string_view> out;
  auto [b, e] = RequestHeaders().equal_range(name);
  for (; b != e; ++b) out.emplace_back(b->value());
  return out;
}

const http::fields& ContextImpl::RequestHeaders() const { return parser_.get(); }

std::string_view ContextImpl::HttpVersion() const {
  return parser_.get().version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
}

// Only one route parameter is held. An empty name never matches, even when none was set.
std::string_view ContextImpl::Param(std::string_view name) const {
  return !name.empty() && name == param_name_ ? std::string_view(param_value_)
                                               : std::string_view{};
}

void ContextImpl::SetParam(std::string_view name, std::string_view value) {
  param_name_ = name;
  param_value_ = value;
}

std::string ContextImpl::ClientIP() const {
  // Every proxy is trusted, so a forwarding header wins over the peer, but
  // only when each of its entries is an address.
  for (std::string_view header : {"X-Forwarded-For", "X-Real-IP"}) {
    const std::string_view value = Header(header);
    if (value.empty()) continue;
    bool all_ip = true;
    std::size_t pos = 0;
    while (all_ip) {
      const auto comma = value.find(',', pos);
      all_ip = IsIP(Trim(value.substr(pos, comma - pos)));
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
    }
    if (all_ip) return std::string(Trim(value.substr(0, value.find(','))));
  }
  return peer_ip_;
}

// Before the first body read, an HTTP/1.1 request that expects 100-continue gets the interim
// answer, but only if no answer has started. A failed write ends keep-alive.
asio::awaitable<errors::Result<std::string_view>> ContextImpl::ReadBody() {
  if (parser_.is_done()) co_return std::string_view{};
  boost::system::error_code ec;
  if (!continue_sent_ && !written_ && parser_.get().version() == 11 &&
      EqualsNoCase(Header("Expect"), "100-continue")) {
    continue_sent_ = true;
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    co_await asio::async_write(socket_, asio::buffer(kContinue),
                               redirect_error(use_awaitable, ec));
    if (ec) {
      keep_alive_ = false;
      co_return errors::Fail(IoErrorText("write", ec));
    }
  }
  // The parser is pointed at the same kBodyPiece buffer on each round, and body.size shrinks by
  // what it filled, so n is the number of bytes just read. A round that reads nothing and is not
  // done repeats, so an empty view means only the end of the body.
  if (!body_buffer_) body_buffer_ = std::make_unique<char[]>(kBodyPiece);
  for (;;) {
    auto& body = parser_.get().body();
    body.data = body_buffer_.get();
    body.size = kBodyPiece;
    co_await http::async_read(socket_, buffer_, parser_, redirect_error(use_awaitable, ec));
    // need_buffer only means the piece is full, which is the normal case here.
    if (ec == http::error::need_buffer) ec = {};
    if (ec) {
      keep_alive_ = false;
      co_return errors::Fail(IoErrorText("read", ec));
    }
    const std::size_t n = kBodyPiece - parser_.get().body().size;
    if (n > 0 || parser_.is_done()) co_return std::string_view(body_buffer_.get(), n);
  }
}

// Once the head has gone out the status can no longer change, so later calls are ignored.
void ContextImpl::SetStatus(int status) {
  if (!written_) status_ = status;
}

// 1xx, 204 and 304 answers carry no body.
bool ContextImpl::BodyAllowed() const {
  return !(status_ >= 100 && status_ < 200) && status_ != 204 && status_ != 304;
}

bool ContextImpl::HeadOnly() const { return Method() == "HEAD"; }

// An answer is complete when no body is due or the declared length has been sent in full. An
// unknown length never counts as complete, so such a connection is not reused.
bool ContextImpl::Complete() const {
  if (HeadOnly() || !BodyAllowed()) return true;
  return declared_ != kUnknown && sent_ >= declared_;
}

std::string ContextImpl::Head() {
  // An unread body the connection cannot get past decides for closing now,
  // so that the client learns it from this answer.
  if (!parser_.is_done()) {
    const auto rest = parser_.content_length_remaining();
    // A client still waiting for 100-continue, or a known remaining body above kDrainLimit, will
    // not be drained later, so Connection: close goes out with this head.
    if ((!continue_sent_ && EqualsNoCase(Header("Expect"), "100-continue")) ||
        (rest && *rest > kDrainLimit))
      keep_alive_ = false;
  }
  if (auto it = response_.find(http::field::connection);
      it != response_.end() && EqualsNoCase(Trim(it->value()), "close"))
    keep_alive_ = false;

  std::string h;
  h.reserve(256);
  h += parser_.get().version() == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  h += std::to_string(status_);
  h += ' ';
  // The reason phrase is written only for codes Beast knows. An unknown code such as 599 leaves
  // the status line as "HTTP/1.1 599 ".
  const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status_)));
  if (http::int_to_status(static_cast<unsigned>(status_)) != http::status::unknown)
    h.append(reason.data(), reason.size());
  h += "\r\n";
  for (const auto& f : response_) {
    h.append(f.name_string());
    h += ": ";
    h.append(f.value());
    h += "\r\n";
  }
  // Date and Connection are added only when the handler set none. An HTTP/1.0 client needs
  // keep-alive spelled out, while HTTP/1.1 assumes it.
  if (response_.find(http::field::date) == response_.end())
    h.append("Date: ").append(timefmt::HttpDate(std::time(nullptr))).append("\r\n");
  if (response_.find(http::field::connection) == response_.end()) {
    if (!keep_alive_)
      h += "Connection: close\r\n";
    else if (parser_.get().version() == 10)
      h += "Connection: keep-alive\r\n";
  }
  h += "\r\n";
  return h;
}

// Once a write has failed, broken_ makes each later write fail at once without touching the
// socket.
asio::awaitable<bool> ContextImpl::WriteRaw(std::string_view head, std::string_view body) {
  if (broken_) co_return false;
  // Head and body leave in one gather write, so a small answer is one packet.
  std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(body)};
  boost::system::error_code ec;
  co_await asio::async_write(socket_, buffers, redirect_error(use_awaitable, ec));
  if (ec) {
    broken_ = true;
    keep_alive_ = false;
    AddError(IoErrorText("write", ec));
    co_return false;
  }
  co_return true;
}

// A Send after the head is already out just writes the body as more data.
asio::awaitable<void> ContextImpl::Send(std::string body) {
  if (written_) {
    co_await Write(body);
    co_return;
  }
  written_ = true;
  const bool with_body = BodyAllowed();
  // Content-Length is always replaced by the body size, and removed for statuses without a body.
  // For HEAD it is still the size of the body that would have been sent.
  if (with_body) {
    response_.set(http::field::content_length, std::to_string(body.size()));
    declared_ = body.size();
  } else {
    response_.erase(http::field::content_length);
    declared_ = 0;
  }
  const std::string head = Head();
  const bool send_body = with_body && !HeadOnly();
  const std::string_view out = send_body ? std::string_view(body) : std::string_view{};
  // (g++ 12 miscompiles co_await inside && and ||: keep each on its own.)
  const bool ok = co_await WriteRaw(head, out);
  // sent_ counts body bytes only, which Complete compares with declared_.
  if (ok && send_body) sent_ = body.size();
}

// declared_ takes a handler-set Content-Length only when the whole value parses as a number;
// otherwise it stays kUnknown.
asio::awaitable<bool> ContextImpl::WriteHeader() {
  if (written_) co_return !broken_;
  written_ = true;
  declared_ = kUnknown;
  if (auto it = response_.find(http::field::content_length); it != response_.end()) {
    const std::string_view v = it->value();
    std::uint64_t n = 0;
    auto [p, err] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (err == std::errc{} && p == v.data() + v.size()) declared_ = n;
  }
  // Without a length the body can only end with the connection.
  if (declared_ == kUnknown && BodyAllowed() && !HeadOnly()) keep_alive_ = false;
  const std::string head = Head();
  co_return co_await WriteRaw(head, {});
}

asio::awaitable<bool> ContextImpl::Write(std::string_view data) {
  if (!written_) {
    const bool ok = co_await WriteHeader();
    if (!ok) co_return false;
  }
  if (broken_) co_return false;
  // HEAD and bodiless statuses swallow the data and report success, so handlers need no special
  // case for them.
  if (HeadOnly() || !BodyAllowed() || data.empty()) co_return true;
  // Awaited into a local: g++ 12 miscompiles co_await inside a condition.
  const bool ok = co_await WriteRaw({}, data);
  if (!ok) co_return false;
  sent_ += data.size();
  co_return true;
}

asio::awaitable<bool> ContextImpl::WriteFile(int fd, std::uint64_t offset, std::uint64_t length) {
  if (!written_) {
    const bool ok = co_await WriteHeader();
    if (!ok) co_return false;
  }
  if (broken_) co_return false;
  if (HeadOnly() || !BodyAllowed() || length == 0) co_return true;
  // The buffer is sized to the smaller of length and kFilePiece, so a small file allocates only
  // what it needs.
  const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, kFilePiece));
  auto buf = std::make_unique<char[]>(piece);
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, piece));
    struct ReadResult {
      ssize_t n;
      int err;
    };
    // Each pread runs on the blocking pool at an explicit offset and is retried on EINTR. errno is
    // captured inside the task because it belongs to the thread that ran the read.
    const ReadResult r = co_await blocking::Run([fd, p = buf.get(), want, offset] {
      ssize_t n;
      do n = ::pread(fd, p, want, static_cast<off_t>(offset));
      while (n < 0 && errno == EINTR);
      return ReadResult{n, n < 0 ? errno : 0};
    });
    if (r.n < 0) AddError("read: " + errors::ErrnoText(r.err));
    // A read of zero means the file ended before length bytes were sent. Sending stops with false
    // and the answer is left short, which Finish sees as incomplete.
    if (r.n <= 0) co_return false;
    const bool ok =
        co_await WriteRaw({}, std::string_view(buf.get(), static_cast<std::size_t>(r.n)));
    if (!ok) co_return false;
    sent_ += static_cast<std::uint64_t>(r.n);
    offset += static_cast<std::uint64_t>(r.n);
    length -= static_cast<std::uint64_t>(r.n);
  }
  co_return true;
}

// Each call runs one stage and advances next_ before awaiting it, so a stage's own Next() reaches
// the following stage. Past the end of the chain it returns at once.
asio::awaitable<void> ContextImpl::Next() {
  if (!chain_ || next_ >= chain_->size()) co_return;
  const Handler& stage = (*chain_)[next_++];
  co_await stage(*this);
}

// Called once the chain is done. The returned bool says whether the connection may read another
// request.
asio::awaitable<bool> ContextImpl::Finish() {
  if (!written_) co_await Send(std::string{});
  if (!Complete()) keep_alive_ = false;
  if (!keep_alive_ || broken_) co_return false;
  if (parser_.is_done()) co_return true;
  // A client that never got 100-continue has not sent its body, so there is nothing to drain and
  // the connection closes.
  if (!continue_sent_ && EqualsNoCase(Header("Expect"), "100-continue")) co_return false;
  if (!body_buffer_) body_buffer_ = std::make_unique<char[]>(kBodyPiece);
  std::uint64_t drained = 0;
  // Drains the unread body in kBodyPiece reads. It stops and closes the connection once more than
  // kDrainLimit has been dropped or a read fails.
  while (!parser_.is_done()) {
    auto& body = parser_.get().body();
    body.data = body_buffer_.get();
    body.size = kBodyPiece;
    boost::system::error_code ec;
    co_await http::async_read(socket_, buffer_, parser_, redirect_error(use_awaitable, ec));
    if (ec && ec != http::error::need_buffer) co_return false;
    drained += kBodyPiece - parser_.get().body().size;
    if (drained > kDrainLimit) co_return false;
  }
  co_return true;
}

}  // namespace engine
