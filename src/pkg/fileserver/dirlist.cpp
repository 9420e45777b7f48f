/*
 * ReadDir lists a directory through a descriptor the caller keeps, and ListingHtml renders such a
 * list as links, using the escaping helpers from url.hpp. Every ReadDir failure is reported as a
 * readdirent error for the given path.
 */
#include "pkg/fileserver/dirlist.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pkg/engine/url.hpp"

namespace fileserver {

errors::Result<std::vector<DirEntry>> ReadDir(int fd, std::string_view path) {
  // fdopendir takes over the descriptor it is given: hand it a copy.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(errors::PathError("readdirent", path, errno));
  DIR* dir = fdopendir(copy);
  if (!dir) {
    const int err = errno;
    close(copy);
    return std::unexpected(errors::PathError("readdirent", path, err));
  }
  std::vector<DirEntry> entries;
  int err = 0;
  while (true) {
    // errno is cleared before each readdir because a null return means both end of directory and
    // failure; only a changed errno tells the two apart.
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      err = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      // Some file systems leave the type to a status read.
      struct stat st;
      // AT_SYMLINK_NOFOLLOW keeps a link to a directory from counting as one, which matches what
      // d_type reports on file systems that fill it in.
      is_dir = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::string(name), is_dir});
  }
  closedir(dir);
  if (err != 0) return std::unexpected(errors::PathError("readdirent", path, err));
  // Sorting runs after closedir, on names already copied out of the dirent buffers.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

std::string ListingHtml(const std::vector<DirEntry>& entries) {
  std::string out = "<pre>\n";
  for (const DirEntry& e : entries) {
    std::string name = e.name;
    if (e.is_dir) name += '/';
    std::string ref = engine::EscapePath(name);
    // "a:b" would read as a URL with the scheme "a".
    const std::string_view first = std::string_view(ref).substr(0, ref.find('/'));
    if (first.find(':') != std::string_view::npos) ref.insert(0, "./");
    out.append("<a href=\"").append(ref).append("\">");
    out.append(engine::HtmlEscape(name)).append("</a>\n");
  }
  out += "</pre>\n";
  return out;
}

}  // namespace fileserver
