#include "pkg/errors/errors.hpp"

#include <string.h>

#include <cctype>

namespace errors {

std::string ErrnoText(int errnum) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  std::string out = text ? text : "unknown error";
  // The C library capitalises its descriptions; clients see them in lower case.
  if (!out.empty() && std::isupper(static_cast<unsigned char>(out[0])) &&
      (out.size() < 2 || !std::isupper(static_cast<unsigned char>(out[1])))) {
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  }
  return out;
}

Error PathError(std::string_view op, std::string_view path, int errnum) {
  std::string text;
  text.reserve(op.size() + path.size() + 40);
  text.append(op).append(" ").append(path).append(": ").append(ErrnoText(errnum));
  return Error{std::move(text)};
}

}  // namespace errors
