// Request-target and URL-path helpers of the engine: splitting a target into
// path and query, percent-decoding the path routes are matched on, and
// building redirect locations (cleaned, escaped, prefix-sanitised).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct RequestTarget {
  std::string path;       // percent-decoded
  std::string raw_query;  // after '?', as received
  std::string host;       // of an absolute-form target, else empty
};

// Parses an origin-form ("/a?b"), absolute-form ("http://h/a") or asterisk
// ("*") target. nullopt for anything else or for a malformed percent escape
// in the path.
std::optional<RequestTarget> ParseTarget(std::string_view target);

// Decodes %XX escapes ('+' stays '+'); nullopt when an escape is malformed.
std::optional<std::string> PathUnescape(std::string_view text);

// Escapes what a URL path cannot carry raw: everything except letters,
// digits, "-_.~" and "$&+,/:;=@".
std::string EscapePath(std::string_view path);

// Lexical clean-up of a slash-separated path: collapses doubled slashes,
// drops "." and resolves ".." (never above the root); "" gives ".".
std::string CleanPath(std::string_view path);

// The location of a trailing-slash redirect for the decoded path: the slash
// added or removed, an optional X-Forwarded-Prefix put in front, the path
// cleaned (a final slash kept) and escaped, then "?" and the query if any.
std::string RedirectLocation(std::string_view path, std::string_view raw_query,
                             std::string_view forwarded_prefix);

// Escapes & < > " ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace engine
