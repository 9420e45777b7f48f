#include "server/api/file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "models/file_basic_list_request.hpp"
#include "models/file_basic_list_response.hpp"
#include "pkg/blocking/blocking.hpp"
#include "pkg/engine/url.hpp"
#include "pkg/fileserver/dirlist.hpp"
#include "pkg/fileserver/fileserver.hpp"
#include "pkg/fileserver/mime.hpp"
#include "pkg/timefmt/timefmt.hpp"
#include "server/api/respond.hpp"

namespace api {
namespace {

struct IconRow {
  std::string_view icon;
  std::array<std::string_view, 10> extensions;  // unused slots stay empty
};

// ".yam", ".text" and ".gzip" (not ".yml", ".txt", ".gz") are what the panel
// expects.
constexpr IconRow kIcons[] = {
    {"doc", {".md", ".xml", ".yam", ".json", ".text", ".yaml"}},
    {"video", {".ts", ".flv", ".mkv", ".wmv", ".avi", ".mov", ".mp4", ".m3u8", ".webm", ".avchd"}},
    {"music", {".aif", ".mid", ".wav", ".mp3"}},
    {"image", {".gif", ".bmp", ".png", ".jpg", ".jpeg", ".webp"}},
    {"archive", {".rar", ".zip", ".gzip"}},
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::int64_t FileModeBits(std::uint32_t st_mode) {
  std::uint32_t bits = st_mode & 0777;
  if (st_mode & S_ISVTX) bits |= 1u << 20;
  if (st_mode & S_ISGID) bits |= 1u << 22;
  if (st_mode & S_ISUID) bits |= 1u << 23;
  switch (st_mode & S_IFMT) {
    case S_IFDIR: bits |= 1u << 31; break;
    case S_IFLNK: bits |= 1u << 27; break;
    case S_IFBLK: bits |= 1u << 26; break;
    case S_IFCHR: bits |= 1u << 26 | 1u << 21; break;
    case S_IFIFO: bits |= 1u << 25; break;
    case S_IFSOCK: bits |= 1u << 24; break;
    default: break;
  }
  return bits;
}

std::string_view IconOf(std::string_view name) {
  const std::string_view ext = fileserver::Extension(name);
  if (ext.empty()) return models::IconType::kOther;
  for (const IconRow& row : kIcons)
    for (std::string_view e : row.extensions)
      if (e == ext) return row.icon;
  return models::IconType::kOther;
}

errors::Result<std::vector<models::FileBasicEntry>> ListDirectory(const std::string& path) {
  // A NUL byte would silently cut the path short at the system call.
  if (path.find('\0') != std::string::npos)
    return std::unexpected(errors::PathError("open", path, EINVAL));
  struct stat dir_st;
  if (stat(path.c_str(), &dir_st) != 0)
    return std::unexpected(errors::PathError("open", path, errno));
  if (!S_ISDIR(dir_st.st_mode)) {
    // Only directories are opened: opening a device can act on the hardware
    // (a router's watchdog starts its countdown). The answers stay those of
    // opening and reading it: a socket cannot be opened, an unreadable file
    // not read, and anything else is no directory.
    int err = ENOTDIR;
    if (S_ISSOCK(dir_st.st_mode)) {
      err = ENXIO;
    } else if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
      err = errno;
    }
    return std::unexpected(errors::PathError(err == ENOTDIR ? "readdirent" : "open", path, err));
  }
  const Fd dir(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (dir.get() < 0) return std::unexpected(errors::PathError("open", path, errno));
  auto names = fileserver::ReadDir(dir.get(), path);
  if (!names) return std::unexpected(std::move(names).error());

  std::vector<models::FileBasicEntry> entries;
  entries.reserve(names->size());
  for (const fileserver::DirEntry& e : *names) {
    // Relative to the open directory: the same file as path/name without
    // resolving the path again for every entry.
    struct stat st;
    if (fstatat(dir.get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return std::unexpected(errors::PathError("lstat", path + "/" + e.name, errno));
    models::FileBasicEntry& out = entries.emplace_back();
    const bool shown_as_dir = S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode);
    out.FileType.value = shown_as_dir ? models::FileType::kDir : models::FileType::kFile;
    if (!shown_as_dir) out.IconType.value = IconOf(e.name);
    out.Mode.value = FileModeBits(st.st_mode);
    out.ModifiedTime.value = timefmt::TimeText(st.st_mtim.tv_sec);
    out.RootPath = engine::CleanPath(path + "/" + e.name);
    out.Size.value = std::to_string(st.st_size);
    out.Name.value = e.name;
  }
  return entries;
}

boost::asio::awaitable<void> FileBasicListPOST(engine::Context& ctx) {
  models::FileBasicListRequest req;
  const errors::Result<void> read = co_await ReadJSON(ctx, req);
  if (!read) co_return co_await WriteError(ctx, read.error().message, -1);
  // A directory of a hundred thousand entries means as many status reads:
  // they run on the blocking pool, not on the I/O thread.
  // The job captures by reference only: g++ 12 may destroy a temporary
  // passed to a coroutine twice, harmless only for trivial captures.
  const std::string& path = req.Path.value;
  auto entries = co_await blocking::Run([&path] { return ListDirectory(path); });
  if (!entries) co_return co_await WriteError(ctx, entries.error().message, -1);
  models::FileBasicListResponse answer;
  answer.Result.emplace().Entries = std::move(*entries);
  co_await WriteJSON(ctx, answer);
}

boost::asio::awaitable<void> FileBasicDownload(engine::Context& ctx) {
  co_await fileserver::ServeFile(ctx, ctx.Param("filepath"));
}

}  // namespace api
