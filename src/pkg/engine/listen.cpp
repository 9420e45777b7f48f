/*
 * Turns a "host:port" text into a listening TCP socket. Listen splits the text with SplitHostPort,
 * turns the port into a number with ParsePort (directly or through a service-name lookup), and
 * reduces the host to one address with Resolve. It then hands a socket address to Open, which
 * creates, configures, binds and listens, and closes the descriptor if any step fails. A wildcard
 * host first gets one IPv6 socket that takes both families, and falls back to IPv4 only when no
 * IPv6 socket can be made at all. Failures come back as errors::Result errors whose text starts
 * with "listen tcp", and the bound port is read back from the socket.
 */
#include "pkg/engine/listen.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <optional>

namespace engine {
namespace {

// The two halves of an address text, split but not yet checked; the host has no brackets and may
// be empty.
struct HostPort {
  std::string host;
  std::string port;
};

// Builds the wording of parse errors; for example AddrError("::1:80", "too many colons in
// address") gives "listen tcp: address ::1:80: too many colons in address".
errors::Error AddrError(std::string_view addr, std::string_view why) {
  return errors::Error{"listen tcp: address " + std::string(addr) + ": " + std::string(why)};
}

// Splits at the last colon: "[::1]:80" gives host "::1" and port "80", ":80" gives an empty host,
// and "h:" gives an empty port, which is left for ParsePort. Brackets may only enclose the whole
// host.
errors::Result<HostPort> SplitHostPort(std::string_view hp) {
  const auto i = hp.rfind(':');
  if (i == std::string_view::npos) return std::unexpected(AddrError(hp, "missing port in address"));
  std::size_t j = 0, k = 0;
  HostPort out;
  if (!hp.empty() && hp.front() == '[') {
    const auto end = hp.find(']');
    if (end == std::string_view::npos)
      return std::unexpected(AddrError(hp, "missing ']' in address"));
    if (end + 1 == hp.size()) return std::unexpected(AddrError(hp, "missing port in address"));
    // The closing bracket must sit right before the last colon. In "[::1]:80:90" a colon follows
    // ']', which counts as too many colons; "[::1]x:80" counts as a missing port.
    if (end + 1 != i) {
      if (hp[end + 1] == ':') return std::unexpected(AddrError(hp, "too many colons in address"));
      return std::unexpected(AddrError(hp, "missing port in address"));
    }
    out.host = std::string(hp.substr(1, end - 1));
    // The later checks skip the opening bracket (j) and the text up to the closing one (k). A
    // second '[' or a ']' after the host is then rejected, while an unbracketed host is searched
    // from the start.
    j = 1;
    k = end + 1;
  } else {
    out.host = std::string(hp.substr(0, i));
    // An unbracketed IPv6 literal such as "::1:80" leaves colons in the host.
    if (out.host.find(':') != std::string::npos)
      return std::unexpected(AddrError(hp, "too many colons in address"));
  }
  if (hp.find('[', j) != std::string_view::npos)
    return std::unexpected(AddrError(hp, "unexpected '[' in address"));
  if (hp.find(']', k) != std::string_view::npos)
    return std::unexpected(AddrError(hp, "unexpected ']' in address"));
  out.port = std::string(hp.substr(i + 1));
  return out;
}

// An empty port means 0, so the kernel picks a free one. A leading sign is accepted: "+80" and
// "-0" pass, while any other negative value is invalid. Text that is not all digits is looked up
// as a service name.
errors::Result<std::uint16_t> ParsePort(const std::string& text) {
  if (text.empty()) return 0;
  std::string_view digits = text;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  bool numeric = !digits.empty();
  for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
  if (numeric) {
    std::uint64_t n = 0;
    for (char c : digits) {
      n = n * 10 + static_cast<unsigned>(c - '0');
      // Stopping once the value passes 65535 keeps n bounded however many digits follow, so
      // "70000" and "99999999999999999999" both end as invalid.
      if (n > 0xFFFF) break;
    }
    if (negative && n != 0) return std::unexpected(AddrError(text, "invalid port"));
    if (n > 0xFFFF) return std::unexpected(AddrError(text, "invalid port"));
    return static_cast<std::uint16_t>(n);
  }
  // A service name, as /etc/services knows it.
  servent entry{};
  servent* found = nullptr;
  // getservbyname_r needs caller-owned scratch space for the strings of the entry it fills in.
  char buf[1024];
  // A zero return with a null result means the service is unknown. s_port is in network byte
  // order, hence the ntohs.
  if (::getservbyname_r(text.c_str(), "tcp", &entry, buf, sizeof buf, &found) == 0 && found)
    return ntohs(static_cast<std::uint16_t>(found->s_port));
  return errors::Fail("listen tcp: lookup tcp/" + text + ": unknown port");
}

std::string WithPort(const std::string& host, int family, std::uint16_t port) {
  if (family == AF_INET6) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

// Lowercases ASCII letters byte by byte on its own copy; it is applied to gai_strerror text before
// that text goes into an error.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Resolves the host to one address, IPv4 when it has one. wildcard: listen
// on every interface of both families.
struct Resolved {
  sockaddr_storage addr{};
  // Length of the chosen address as getaddrinfo gave it, later passed to bind.
  socklen_t len = 0;
  int family = 0;
  bool wildcard = false;
  // Numeric text of addr, printed through IPText; it stays empty for an empty host.
  std::string host_text;
};

// An empty host needs no lookup and becomes a wildcard without an address. Any other host is tried
// as a numeric literal first and then through the resolver. Name-not-found codes become "no such
// host", and other failures carry the resolver's own text.
errors::Result<Resolved> Resolve(const std::string& host) {
  Resolved r;
  if (host.empty()) {
    r.wildcard = true;
    return r;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // With AI_NUMERICHOST the first try fails at once on a name instead of querying DNS.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  const bool literal = rc == 0;
  if (!literal) {
    hints.ai_flags = 0;
    rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  }
  if (rc != 0) {
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_FAIL)
      return errors::Fail("listen tcp: lookup " + host + ": no such host");
    return errors::Fail("listen tcp: lookup " + host + ": " + Lower(::gai_strerror(rc)));
  }
  // The first IPv4 entry wins; when there is none, the first entry of the list, for example IPv6,
  // is used.
  const addrinfo* pick = list;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      pick = a;
      break;
    }
  }
  // The address is copied out before freeaddrinfo releases the list it points into.
  std::memcpy(&r.addr, pick->ai_addr, pick->ai_addrlen);
  r.len = pick->ai_addrlen;
  r.family = pick->ai_family;
  ::freeaddrinfo(list);
  if (r.family == AF_INET) {
    r.wildcard = reinterpret_cast<sockaddr_in&>(r.addr).sin_addr.s_addr == htonl(INADDR_ANY);
  } else if (r.family == AF_INET6) {
    const auto& a6 = reinterpret_cast<sockaddr_in6&>(r.addr);
    r.wildcard = IN6_IS_ADDR_UNSPECIFIED(&a6.sin6_addr) && a6.sin6_scope_id == 0;
  } else {
    return errors::Fail("listen tcp: lookup " + host + ": no such host");
  }
  r.host_text = IPText(&r.addr);
  return r;
}

struct Bound {
  int fd;
  int family;
};

// socket, options, bind, listen; the message names the failing step.
errors::Result<Bound> Open(const sockaddr* addr, socklen_t len, int family, bool dual,
                           const std::string& text) {
  auto fail = [&](const char* op, int err) {
    return errors::Fail("listen tcp " + text + ": " + op + ": " + errors::ErrnoText(err));
  };
  // The socket is non-blocking because Accept drives accept4 until EAGAIN, and close-on-exec so
  // that child processes do not inherit it.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("socket", errno);
  const int on = 1, off = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Clearing IPV6_V6ONLY before bind lets the IPv6 wildcard socket also accept IPv4 clients, which
  // then appear as mapped addresses.
  if (dual) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  if (::bind(fd, addr, len) != 0) {
    // errno is saved before close, which could overwrite it.
    const int err = errno;
    ::close(fd);
    return fail("bind", err);
  }
  if (::listen(fd, SOMAXCONN) != 0) {
    const int err = errno;
    ::close(fd);
    return fail("listen", err);
  }
  return Bound{fd, family};
}

}  // namespace

std::string IPText(const void* sa) {
  char buf[INET6_ADDRSTRLEN] = "";
  const auto* addr = static_cast<const sockaddr*>(sa);
  if (addr->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &static_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  } else if (addr->sa_family == AF_INET6) {
    const auto& a6 = static_cast<const sockaddr_in6*>(sa)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6))
      ::inet_ntop(AF_INET, &a6.s6_addr[12], buf, sizeof buf);
    else
      ::inet_ntop(AF_INET6, &a6, buf, sizeof buf);
  }
  return buf;
}

// The first stage that fails returns its error unchanged, and later stages do not run.
errors::Result<Listener> Listen(std::string_view address) {
  auto hp = SplitHostPort(address);
  if (!hp) return std::unexpected(std::move(hp).error());
  auto port = ParsePort(hp->port);
  if (!port) return std::unexpected(std::move(port).error());
  auto resolved = Resolve(hp->host);
  if (!resolved) return std::unexpected(std::move(resolved).error());

  errors::Result<Bound> bound;
  std::string text;
  if (resolved->wildcard) {
    // One dual-stack socket takes IPv4 and IPv6 clients alike; a host without
    // IPv6 gets a plain IPv4 one.
    text = hp->host.empty() ? ":" + std::to_string(*port)
                            : WithPort(resolved->host_text, resolved->family, *port);
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(*port);
    bound = Open(reinterpret_cast<sockaddr*>(&any6), sizeof any6, AF_INET6, true, text);
    if (!bound) {
      // The IPv4 retry happens only when even a bare IPv6 socket cannot be created. Any other
      // dual-stack failure, such as an address already in use, is returned as it is.
      const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool no_ipv6 = probe < 0;
      if (probe >= 0) ::close(probe);
      if (no_ipv6) {
        sockaddr_in any4{};
        any4.sin_family = AF_INET;
        any4.sin_addr.s_addr = htonl(INADDR_ANY);
        any4.sin_port = htons(*port);
        bound = Open(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET, false, text);
      }
    }
  } else {
    text = WithPort(resolved->host_text, resolved->family, *port);
    auto& addr = resolved->addr;
    // getaddrinfo was called without a service, so the address carries port 0. The parsed port is
    // written here in network order into the family's port field.
    if (resolved->family == AF_INET)
      reinterpret_cast<sockaddr_in&>(addr).sin_port = htons(*port);
    else
      reinterpret_cast<sockaddr_in6&>(addr).sin6_port = htons(*port);
    bound = Open(reinterpret_cast<sockaddr*>(&addr), resolved->len, resolved->family, false, text);
  }
  if (!bound) return std::unexpected(std::move(bound).error());

  Listener l;
  l.fd = bound->fd;
  l.family = bound->family;
  // getsockname gives the port actually bound; it differs from *port only when 0 was asked for.
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&local), &len);
  l.port = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(local).sin_port);
  l.text = text;
  return l;
}

}  // namespace engine
