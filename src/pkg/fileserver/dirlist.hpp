// Reading a whole directory, and the HTML page that lists one.
//
//   auto entries = fileserver::ReadDir(fd, "/srv");   // sorted by name
//   if (entries) body = fileserver::ListingHtml(*entries);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace fileserver {

struct DirEntry {
  std::string name;
  bool is_dir = false;  // the entry itself; a link to a directory is no directory
};

// Every entry of the open file fd except "." and "..", sorted by name in
// byte order. fd stays open and owned by the caller. A file that is no
// directory, or a failed read, gives "readdirent PATH: description".
errors::Result<std::vector<DirEntry>> ReadDir(int fd, std::string_view path);

// "<pre>\n", one "<a href=\"REF\">NAME</a>\n" line per entry, "</pre>\n".
// NAME is HTML-escaped with '/' after directories; REF is the same name as a
// percent-encoded relative URL, "./"-prefixed when its first segment holds a
// ':' so that it cannot read as a scheme.
std::string ListingHtml(const std::vector<DirEntry>& entries);

}  // namespace fileserver
