// The file routes: listing a directory of the device as JSON, and
// downloading its files (or browsing its directories as HTML pages).
// Neither is confined to a root directory: reaching any path the agent may
// read is their purpose, and the login gate stands in front of both.
//
//   POST /api/file/basic/list/ {"path":"/srv"}
//     -> {"result":{"entries":[{"fileType":"file","iconType":"other","mode":420,
//          "modifiedTime":"2024-05-01 08:30:00","name":"a.JPG","rootPath":"/srv/a.JPG",
//          "size":"1234"}, ...]}}
//   GET /fileserve/srv/a.JPG -> the file, with ranges and conditional requests
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "models/file_basic_entry.hpp"
#include "pkg/engine/context.hpp"
#include "pkg/errors/errors.hpp"

namespace api {

// Lists the directory named by the body's "path", exactly as sent (relative
// to the working directory when relative), every entry in byte order of the
// names. Failures answer {"error":"open /nope: no such file or directory",
// "success":-1} and the like ("open", "readdirent" or "lstat").
boost::asio::awaitable<void> FileBasicListPOST(engine::Context& ctx);

// Serves the route parameter "filepath" as an absolute path of the device
// through the static-file responder.
boost::asio::awaitable<void> FileBasicDownload(engine::Context& ctx);

// The listing itself, blocking: one entry per directory entry, or the first
// error. Exposed for the handler's thread-pool call and for tests.
errors::Result<std::vector<models::FileBasicEntry>> ListDirectory(const std::string& path);

// The mode integer of a file status: permission bits 0-8, sticky 20,
// character device 21, set-group-ID 22, set-user-ID 23, socket 24, named
// pipe 25, device 26, symbolic link 27, directory 31.
std::int64_t FileModeBits(std::uint32_t st_mode);

// The icon class of a file name by its extension, case-sensitive: "doc",
// "video", "music", "image", "archive" or "other".
std::string_view IconOf(std::string_view name);

}  // namespace api
