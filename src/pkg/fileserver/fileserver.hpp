// The static-file responder: answers a request with a file of the local file
// system, or with an HTML page listing a directory.
//
// It handles, in this order: ".." elements in the URL path (400), the
// ".../index.html" redirect to "./", open and status errors (404, 403, 500),
// the redirect of a directory URL without its final '/', a directory's
// index.html, the directory page, Last-Modified and the conditional headers
// (If-Match, If-Unmodified-Since, If-None-Match, If-Modified-Since; no ETag
// is ever sent), the content type (by extension, else sniffed), and byte
// ranges (one range, or several as multipart/byteranges). Bodies are
// streamed from the file, never read whole into memory; HEAD gets no body.
//
//   co_await fileserver::ServeFile(ctx, "/etc/hostname");
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "pkg/engine/context.hpp"

namespace fileserver {

// Writes the whole answer for the file-system path (absolute, or relative to
// the working directory). The request's URL path, method and headers enter
// the decisions. path must stay valid until the call completes.
boost::asio::awaitable<void> ServeFile(engine::Context& ctx, std::string_view path);

// The file a path names: its directory part joined with its final element
// cleaned as if it were absolute, so "/etc/passwd/" opens "/etc/passwd".
std::string OpenName(std::string_view path);

// True when an element of the URL path, split at '/' and '\', is "..".
bool HasDotDotElement(std::string_view url_path);

}  // namespace fileserver
