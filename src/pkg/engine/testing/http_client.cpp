#include "pkg/engine/testing/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <charconv>
#include <chrono>

namespace engine::testing {

// Returns the first match in received order, matching by length and case-insensitive bytes, so
// "content-length" finds "Content-Length".
std::string Response::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
  return {};
}

bool Response::HasHeader(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return true;
  return false;
}

// Collects every value of a repeated header in arrival order; two Set-Cookie lines give two
// entries.
std::vector<std::string> Response::HeaderValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0)
      out.push_back(v);
  return out;
}

std::string BuildRequest(std::string_view method, std::string_view target, const Headers& headers,
                         std::string_view body) {
  std::string r;
  r.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
  bool has_host = false;
  for (const auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), "Host") == 0) has_host = true;
  // A Host header from the caller, in any case, takes the place of this default instead of adding
  // a second one.
  if (!has_host) r += "Host: 127.0.0.1\r\n";
  for (const auto& [k, v] : headers) r.append(k).append(": ").append(v).append("\r\n");
  // Added only for a non-empty body: a body "abc" gives "Content-Length: 3".
  if (!body.empty()) r.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  // Connection: close makes the server end the stream after answering, which lets ReadAll stop at
  // end of file instead of waiting out its deadline.
  r += "Connection: close\r\n\r\n";
  r.append(body);
  return r;
}

namespace {

std::string ReadAll(int fd) {
  std::string data;
  char buf[65536];
  // One deadline covers the whole read, not each read: the remaining milliseconds shrink on every
  // pass, so a peer that trickles data still ends the loop after ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A time-out or poll error ends reading with whatever has arrived, and ParseOne may then find
    // the last answer incomplete.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero means the peer closed, the normal end; a read error also stops here, keeping the data
    // so far.
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

// Parses one answer at the front of data; returns the bytes it used, 0 if
// incomplete.
std::size_t ParseOne(std::string_view data, bool head_only, Response& r) {
  const auto end = data.find("\r\n\r\n");
  if (end == std::string_view::npos) return 0;
  std::string_view head = data.substr(0, end);
  std::size_t pos = head.find("\r\n");
  std::string_view status_line = head.substr(0, pos);
  // "HTTP/1.1 200 OK"
  if (status_line.size() < 12) return 0;
  // The status digits sit at offsets 9 to 11, after "HTTP/1.1 "; a status line under 12 bytes is
  // treated like an incomplete answer.
  std::from_chars(status_line.data() + 9, status_line.data() + 12, r.status);
  // The reason starts at offset 13, after the space that follows the code; "HTTP/1.1 204" alone
  // leaves it empty.
  r.reason = std::string(status_line.size() > 13 ? status_line.substr(13) : "");
  while (pos != std::string_view::npos) {
    // Steps past the CRLF of the previous line. head stops before the blank line, so the last
    // header line has no CRLF of its own: find returns npos and the loop ends after that line.
    head.remove_prefix(pos + 2);
    pos = head.find("\r\n");
    std::string_view line = head.substr(0, pos);
    const auto colon = line.find(':');
    // A line without a colon is skipped rather than failing the parse.
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  std::size_t used = end + 4;
  // These statuses and answers to HEAD carry no body, so in a pipelined stream the next answer
  // starts right after the blank line.
  const bool no_body = head_only || r.status == 204 || r.status == 304 ||
                       (r.status >= 100 && r.status < 200);
  if (!no_body) {
    if (r.HasHeader("Content-Length")) {
      std::size_t length = 0;
      const std::string v = r.Header("Content-Length");
      std::from_chars(v.data(), v.data() + v.size(), length);
      // A body shorter than its Content-Length is clipped to the bytes received: Content-Length 10
      // with 4 bytes left keeps those 4 and consumes them all.
      if (data.size() - used < length) length = data.size() - used;
      r.body = std::string(data.substr(used, length));
      used += length;
    } else {
      // Without a length, the body runs to the end of the stream, so nothing after it is parsed as
      // another answer.
      r.body = std::string(data.substr(used));
      used = data.size();
    }
  }
  // raw keeps the header block and body exactly as consumed, so tests can compare them byte for
  // byte.
  r.raw = std::string(data.substr(0, used));
  return used;
}

}  // namespace

std::vector<Response> ExchangeAll(std::uint16_t port, std::string_view raw_request,
                                  bool head_only) {
  std::vector<Response> out;
  // SOCK_CLOEXEC closes the socket across exec in any child the test starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return out;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return out;
  }
  std::string_view rest = raw_request;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE, so a
    // server that hangs up early only ends the send loop.
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  const std::string data = ReadAll(fd);
  ::close(fd);
  std::string_view view = data;
  // Parses answers back to back for pipelined requests; the first incomplete one stops the loop,
  // and its bytes are dropped.
  while (!view.empty()) {
    Response r;
    const std::size_t used = ParseOne(view, head_only, r);
    if (used == 0) break;
    view.remove_prefix(used);
    // An interim "100 Continue" is not the answer.
    if (r.status == 100) continue;
    out.push_back(std::move(r));
  }
  return out;
}

Response Exchange(std::uint16_t port, std::string_view raw_request, bool head_only) {
  auto all = ExchangeAll(port, raw_request, head_only);
  // An empty result, from a failed connect or nothing parseable, yields a Response with status 0.
  if (all.empty()) return {};
  return std::move(all.front());
}

Response Get(std::uint16_t port, std::string_view target, const Headers& headers) {
  return Exchange(port, BuildRequest("GET", target, headers));
}

Response Post(std::uint16_t port, std::string_view target, std::string_view body,
              const Headers& headers) {
  return Exchange(port, BuildRequest("POST", target, headers, body));
}

}  // namespace engine::testing
