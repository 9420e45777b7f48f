// HTTP cookies as RFC 6265 writes and reads them: Set-Cookie lines for
// answers, the pairs of request Cookie headers, and the query-component
// percent-coding cookie values travel in.
//
//   cookie::SetCookie c{.name = "auth", .value = cookie::QueryEscape(token),
//                       .path = "/", .domain = host, .max_age = 2592000,
//                       .http_only = true};
//   cookie::Line line = cookie::Format(c);
//   if (line.domain_dropped) warn(c.domain);
//   // line.text == "auth=T; Path=/; Domain=example.com; Max-Age=2592000; HttpOnly"
//
//   std::optional<std::string_view> raw = cookie::Find(ctx.HeaderValues("Cookie"), "auth");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cookie {

// A cookie to send. Name and path are program constants and written as they
// are; the value must already be in cookie-safe form (see QueryEscape).
struct SetCookie {
  std::string name{};
  std::string value{};
  std::string path{};         // left out when empty
  std::string domain{};       // written only when it is a valid cookie domain
  std::int64_t max_age = 0;    // > 0 written as is, < 0 as 0, 0 left out
  bool http_only = false;
};

struct Line {
  std::string text;             // the Set-Cookie header value
  bool domain_dropped = false;  // a non-empty domain was not a valid one
};

// name=value, then Path, Domain, Max-Age and HttpOnly in that order, each
// after "; ". A domain is written when it is a domain name (a leading '.' is
// left out) or a dotted IPv4 address; anything else, such as a host with a
// port or an IPv6 literal, makes a host-only cookie and sets domain_dropped.
Line Format(const SetCookie& c);

// A domain name as cookies accept it: at most 255 characters, one optional
// leading '.', labels of letters, digits and '-' of at most 63 characters,
// at least one letter, no label starting or ending with '-'.
bool IsDomainName(std::string_view s);
// Four dotted decimal parts of 0 to 255 without leading zeros.
bool IsIPv4(std::string_view s);

// The value of the first pair named `name` (case-sensitive) whose value is
// well formed, from the Cookie header values in order; one pair of
// surrounding double quotes is removed. A pair without '=' has the empty
// value. The view points into `headers`.
std::optional<std::string_view> Find(const std::vector<std::string_view>& headers,
                                     std::string_view name);

// URL query-component coding: letters, digits and "-_.~" stay, a space is
// '+', every other byte %XX (upper-case hex).
std::string QueryEscape(std::string_view s);
// The reverse: '+' is a space, %XX a byte; nullopt for a malformed escape.
std::optional<std::string> QueryUnescape(std::string_view s);

}  // namespace cookie
