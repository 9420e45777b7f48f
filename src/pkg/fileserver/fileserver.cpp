#include "pkg/fileserver/fileserver.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/beast/http/field.hpp>
#include <chrono>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "pkg/blocking/blocking.hpp"
#include "pkg/engine/url.hpp"
#include "pkg/fileserver/dirlist.hpp"
#include "pkg/fileserver/httpdate.hpp"
#include "pkg/fileserver/mime.hpp"
#include "pkg/fileserver/ranges.hpp"
#include "pkg/fileserver/sniff.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace fileserver {
namespace {

namespace asio = boost::asio;
using Field = boost::beast::http::field;

// Owns one descriptor; the file stays open only while it is answered.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  File& operator=(File&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool IsDevice(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode); }

// The error is the errno value: its cause picks the status.
//
// Devices are refused without being opened: opening one can act on the
// hardware (a router's watchdog starts its countdown) and their size is 0,
// so there is nothing to serve anyway. The rest opens without blocking: a
// named pipe with no writer must not stall the I/O thread (it fails later,
// at the rewind after sniffing).
std::expected<File, int> OpenFile(const std::string& name, struct stat& st) {
  if (stat(name.c_str(), &st) != 0) return std::unexpected(errno);
  if (IsDevice(st)) return std::unexpected(EACCES);
  File f(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (f.fd() < 0 || fstat(f.fd(), &st) != 0) return std::unexpected(errno);
  if (IsDevice(st)) return std::unexpected(EACCES);
  return f;
}

// The Unix epoch, and year 1 (the zero of other clocks), mean "no time".
bool IsZeroTime(std::time_t t) { return t == 0 || t == -62135596800; }

bool GetOrHead(const engine::Context& ctx) {
  return ctx.Method() == "GET" || ctx.Method() == "HEAD";
}

// Path base: the last element, ignoring trailing slashes.
std::string_view Base(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return path;
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

asio::awaitable<void> Error(engine::Context& ctx, int status, std::string_view message) {
  auto& h = ctx.ResponseHeaders();
  // The body is the message, not the file the other headers describe.
  h.erase(Field::content_length);
  h.erase(Field::content_encoding);
  h.erase(Field::last_modified);
  h.set(Field::content_type, "text/plain; charset=utf-8");
  h.set("X-Content-Type-Options", "nosniff");
  ctx.SetStatus(status);
  std::string body(message);
  body += '\n';
  co_await ctx.Send(std::move(body));
}

asio::awaitable<void> OpenError(engine::Context& ctx, int err) {
  // ENOTDIR: the path runs through a regular file (/etc/passwd/x).
  if (err == ENOENT || err == ENOTDIR) co_return co_await Error(ctx, 404, "404 page not found");
  if (err == EACCES || err == EPERM) co_return co_await Error(ctx, 403, "403 Forbidden");
  co_await Error(ctx, 500, "500 Internal Server Error");
}

// A relative Location, so that the answer stays right behind any prefix.
asio::awaitable<void> LocalRedirect(engine::Context& ctx, std::string location) {
  if (!ctx.RawQuery().empty()) location.append("?").append(ctx.RawQuery());
  ctx.ResponseHeaders().set(Field::location, location);
  ctx.SetStatus(301);
  co_await ctx.Send(std::string());
}

asio::awaitable<void> NotModified(engine::Context& ctx) {
  auto& h = ctx.ResponseHeaders();
  h.erase(Field::content_type);
  h.erase(Field::content_length);
  h.erase(Field::content_encoding);
  ctx.SetStatus(304);
  co_await ctx.Send(std::string());
}

asio::awaitable<void> PreconditionFailed(engine::Context& ctx) {
  ctx.SetStatus(412);
  co_await ctx.Send(std::string());
}

// ---- conditional requests ---------------------------------------------------

enum class Cond { kNone, kTrue, kFalse };

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The length of the entity tag (W/"..." or "...") at the front, 0 if none.
std::size_t EntityTagLength(std::string_view s) {
  std::size_t i = s.starts_with("W/") ? 2 : 0;
  if (s.size() <= i || s[i] != '"') return 0;
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    const unsigned char c = static_cast<unsigned char>(s[j]);
    if (c == '"') return j + 1;
    if (c != 0x21 && (c < 0x23 || c == 0x7F)) return 0;
  }
  return 0;
}

// Whether a list of entity tags holds "*". No tag can match otherwise: the
// responder has no entity tag of its own. Scanning stops at the first item
// that is no entity tag.
bool ListHasStar(std::string_view list) {
  while (true) {
    list = TrimSpace(list);
    if (list.empty()) return false;
    if (list.front() == ',') {
      list.remove_prefix(1);
      continue;
    }
    if (list.front() == '*') return true;
    const std::size_t n = EntityTagLength(list);
    if (n == 0) return false;
    list.remove_prefix(n);
  }
}

Cond IfMatch(const engine::Context& ctx) {
  const std::string_view v = ctx.Header("If-Match");
  if (v.empty()) return Cond::kNone;
  return ListHasStar(v) ? Cond::kTrue : Cond::kFalse;
}

Cond IfUnmodifiedSince(const engine::Context& ctx, std::time_t mtime) {
  const std::string_view v = ctx.Header("If-Unmodified-Since");
  if (v.empty() || IsZeroTime(mtime)) return Cond::kNone;
  const auto t = ParseHttpDate(v);
  if (!t) return Cond::kNone;
  return mtime <= *t ? Cond::kTrue : Cond::kFalse;
}

Cond IfNoneMatch(const engine::Context& ctx) {
  const std::string_view v = ctx.Header("If-None-Match");
  if (v.empty()) return Cond::kNone;
  return ListHasStar(v) ? Cond::kFalse : Cond::kTrue;
}

Cond IfModifiedSince(const engine::Context& ctx, std::time_t mtime) {
  if (!GetOrHead(ctx)) return Cond::kNone;
  const std::string_view v = ctx.Header("If-Modified-Since");
  if (v.empty() || IsZeroTime(mtime)) return Cond::kNone;
  const auto t = ParseHttpDate(v);
  if (!t) return Cond::kNone;
  return mtime <= *t ? Cond::kFalse : Cond::kTrue;
}

// Ranges apply only when If-Range names exactly our modification time; with
// no entity tag of our own, a tag never matches.
Cond IfRange(const engine::Context& ctx, std::time_t mtime) {
  if (!GetOrHead(ctx)) return Cond::kNone;
  const std::string_view v = ctx.Header("If-Range");
  if (v.empty()) return Cond::kNone;
  if (v.starts_with("W/") || v.starts_with('"') || IsZeroTime(mtime)) return Cond::kFalse;
  const auto t = ParseHttpDate(v);
  return t && *t == mtime ? Cond::kTrue : Cond::kFalse;
}

// ---- the body ---------------------------------------------------------------

std::string Boundary() {
  unsigned char raw[16];
  if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    // Uniqueness is all a boundary needs; any varying value will do.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (std::size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<unsigned char>(now >> (i % 8 * 8));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string ContentRange(const ByteRange& r, std::int64_t size) {
  return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) + "/" +
         std::to_string(size);
}

// Up to n bytes from the current position; a failed read ends the data.
std::size_t ReadUpTo(int fd, char* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

asio::awaitable<void> ServeContent(engine::Context& ctx, int fd, const struct stat& st,
                                   std::string_view name) {
  auto& h = ctx.ResponseHeaders();
  const std::time_t mtime = st.st_mtim.tv_sec;
  if (!IsZeroTime(mtime)) h.set(Field::last_modified, timefmt::HttpDate(mtime));

  // Preconditions in the order of RFC 7232, section 6.
  Cond c = IfMatch(ctx);
  if (c == Cond::kNone) c = IfUnmodifiedSince(ctx, mtime);
  if (c == Cond::kFalse) co_return co_await PreconditionFailed(ctx);
  switch (IfNoneMatch(ctx)) {
    case Cond::kFalse:
      if (GetOrHead(ctx)) co_return co_await NotModified(ctx);
      co_return co_await PreconditionFailed(ctx);
    case Cond::kNone:
      if (IfModifiedSince(ctx, mtime) == Cond::kFalse) co_return co_await NotModified(ctx);
      break;
    case Cond::kTrue:
      break;
  }
  std::string_view range = ctx.Header("Range");
  if (!range.empty() && IfRange(ctx, mtime) == Cond::kFalse) range = {};

  std::string type = TypeByExtension(Extension(name));
  if (type.empty()) {
    char buf[kSniffLength];
    type = DetectContentType({buf, ReadUpTo(fd, buf, sizeof buf)});
    if (lseek(fd, 0, SEEK_SET) != 0) co_return co_await Error(ctx, 500, "seeker can't seek");
  }

  const std::int64_t size = st.st_size;
  std::vector<ByteRange> ranges;
  if (!range.empty()) {
    auto parsed = ParseRange(range, size);
    if (parsed) {
      ranges = std::move(*parsed);
    } else if (parsed.error() != RangeFailure::kNoOverlap || size != 0) {
      // An empty file overlaps no range; clients that always send one get
      // the (empty) file rather than a refusal.
      if (parsed.error() == RangeFailure::kNoOverlap)
        h.set(Field::content_range, "bytes */" + std::to_string(size));
      co_return co_await Error(ctx, 416, RangeFailureText(parsed.error()));
    }
    // Ranges that together ask for more than the file are not worth serving
    // piecewise.
    if (TotalLength(ranges) > size) ranges.clear();
  }

  struct Part {
    std::string head;
    ByteRange range;
  };
  std::vector<Part> parts;
  std::string tail;
  std::int64_t length = size;
  int status = 200;
  if (ranges.size() == 1) {
    status = 206;
    length = ranges[0].length;
    h.set(Field::content_range, ContentRange(ranges[0], size));
    h.set(Field::content_type, type);
  } else if (ranges.size() > 1) {
    status = 206;
    const std::string boundary = Boundary();
    length = 0;
    parts.reserve(ranges.size());
    for (const ByteRange& r : ranges) {
      std::string head = parts.empty() ? "--" : "\r\n--";
      head.append(boundary).append("\r\nContent-Range: ").append(ContentRange(r, size));
      head.append("\r\nContent-Type: ").append(type).append("\r\n\r\n");
      length += static_cast<std::int64_t>(head.size()) + r.length;
      parts.push_back({std::move(head), r});
    }
    tail = "\r\n--" + boundary + "--\r\n";
    length += static_cast<std::int64_t>(tail.size());
    h.set(Field::content_type, "multipart/byteranges; boundary=" + boundary);
  } else {
    h.set(Field::content_type, type);
  }
  h.set(Field::accept_ranges, "bytes");
  h.set(Field::content_length, std::to_string(length));
  ctx.SetStatus(status);

  // A file that changes or fails while it is sent simply ends the answer:
  // the status and length are already on the wire.
  // (No co_await inside an if condition: g++ 12 miscompiles it.)
  bool ok = co_await ctx.WriteHeader();
  if (!ok || ctx.Method() == "HEAD") co_return;
  if (parts.empty()) {
    const ByteRange whole = ranges.empty() ? ByteRange{0, size} : ranges[0];
    co_await ctx.WriteFile(fd, static_cast<std::uint64_t>(whole.start),
                           static_cast<std::uint64_t>(whole.length));
    co_return;
  }
  for (const Part& p : parts) {
    ok = co_await ctx.Write(p.head);
    if (ok) {
      ok = co_await ctx.WriteFile(fd, static_cast<std::uint64_t>(p.range.start),
                                  static_cast<std::uint64_t>(p.range.length));
    }
    if (!ok) co_return;
  }
  co_await ctx.Write(tail);
}

asio::awaitable<void> ServeDir(engine::Context& ctx, int fd, const struct stat& st,
                               const std::string& name) {
  const std::time_t mtime = st.st_mtim.tv_sec;
  if (IfModifiedSince(ctx, mtime) == Cond::kFalse) co_return co_await NotModified(ctx);
  auto& h = ctx.ResponseHeaders();
  if (!IsZeroTime(mtime)) h.set(Field::last_modified, timefmt::HttpDate(mtime));

  // A directory of many thousand entries takes a while to read and sort.
  errors::Result<std::string> page =
      co_await blocking::Run([fd, &name]() -> errors::Result<std::string> {
        auto entries = ReadDir(fd, name);
        if (!entries) return std::unexpected(std::move(entries).error());
        return ListingHtml(*entries);
      });
  if (!page) {
    logger::Print("http: error reading directory: " + page.error().message);
    co_return co_await Error(ctx, 500, "Error reading directory");
  }
  h.set(Field::content_type, "text/html; charset=utf-8");
  ctx.SetStatus(200);
  co_await ctx.Send(std::move(*page));
}

}  // namespace

std::string OpenName(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
  const std::string_view file = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  std::string joined(dir.empty() ? "." : dir);
  joined += engine::CleanPath("/" + std::string(file));
  return engine::CleanPath(joined);
}

bool HasDotDotElement(std::string_view url_path) {
  std::size_t pos = 0;
  while (true) {
    const auto sep = url_path.find_first_of("/\\", pos);
    if (url_path.substr(pos, sep == std::string_view::npos ? sep : sep - pos) == "..") return true;
    if (sep == std::string_view::npos) return false;
    pos = sep + 1;
  }
}

asio::awaitable<void> ServeFile(engine::Context& ctx, std::string_view path) {
  const std::string_view url = ctx.Path();
  if (HasDotDotElement(url)) co_return co_await Error(ctx, 400, "invalid URL path");
  // Never downloaded under its own name: index.html is its directory's page.
  if (url.ends_with("/index.html")) co_return co_await LocalRedirect(ctx, "./");

  const std::string name = OpenName(path);
  struct stat st;
  auto file = OpenFile(name, st);
  if (!file) co_return co_await OpenError(ctx, file.error());

  if (!S_ISDIR(st.st_mode)) co_return co_await ServeContent(ctx, file->fd(), st, Base(name));

  if (url.empty() || url.back() != '/')
    co_return co_await LocalRedirect(ctx, std::string(Base(url)) + "/");
  std::string index_name = name;
  if (index_name.ends_with('/')) index_name.pop_back();
  index_name += "/index.html";
  struct stat index_st;
  // An index.html that is itself a directory is no page: list this one.
  if (auto index = OpenFile(index_name, index_st); index && !S_ISDIR(index_st.st_mode))
    co_return co_await ServeContent(ctx, index->fd(), index_st, "index.html");
  co_await ServeDir(ctx, file->fd(), st, name);
}

}  // namespace fileserver
