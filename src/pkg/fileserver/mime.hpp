// Content types by file-name extension.
//
// The host's MIME databases (the mime.types files of /etc and of the usual
// web servers, then the shared MIME-info globs) are read once, at the first
// lookup, and kept read-only; lookups from many threads are safe. The
// built-in table of web types wins over the host's files, so that the common
// types (".js", ".xml", ".json", ...) are the same on every device whatever
// its databases say. A text/ type without a charset gets "; charset=utf-8".
//
//   fileserver::TypeByExtension(".JPG") == "image/jpeg"   // via ".jpg"
#pragma once

#include <string>
#include <string_view>

namespace fileserver {

// The extension of a file name: from its last '.' to the end, the '.'
// included; empty when there is no '.'.
std::string_view Extension(std::string_view name);

// The type for an extension such as ".png", looked up exactly and then in
// lower case; empty when neither is known.
std::string TypeByExtension(std::string_view extension);

}  // namespace fileserver
