// Errors are values. An Error carries the text a client may see, written once
// where the failure is understood and passed up unchanged.
//
//   errors::Result<int> r = Parse(text);
//   if (!r) return std::unexpected(std::move(r).error());
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace errors {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

// Shorthand for `return errors::Fail("text");` in functions returning Result.
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// The operating system's description of an errno value in lower case, e.g.
// "no such file or directory", "permission denied". The one place that turns
// errno into text.
std::string ErrnoText(int errnum);

// "OP PATH: DESCRIPTION", the form of every file-system error that reaches a
// client, e.g. "open /nope: no such file or directory".
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace errors
