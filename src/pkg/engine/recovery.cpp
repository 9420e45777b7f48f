#include <unistd.h>

#include <ctime>
#include <exception>
#include <string>

#include "pkg/engine/engine.hpp"
#include "pkg/engine/output.hpp"
#include "pkg/timefmt/timefmt.hpp"

namespace engine {
namespace {

// The report's request dump. Authorization and Cookie carry credentials (the
// login token rides in a cookie), so their values never reach the log.
std::string RequestDump(Context& ctx) {
  std::string out;
  out.append(ctx.Method()).append(" ").append(ctx.Target()).append(" ");
  out.append(ctx.HttpVersion()).append("\n");
  for (const auto& field : ctx.RequestHeaders()) {
    const std::string_view name = field.name_string();
    const bool secret = field.name() == boost::beast::http::field::authorization ||
                        field.name() == boost::beast::http::field::cookie;
    out.append(name).append(": ");
    if (secret)
      out += '*';
    else
      out.append(field.value());
    out += '\n';
  }
  return out;
}

std::string Report(Context& ctx, bool debug, const std::string& message) {
  const std::time_t now = std::time(nullptr);
  std::string r = "\n\n\x1b[31m";
  r.append(timefmt::LogStamp(now)).append(" ");
  r.append(kRecoveryTag).append(" ").append(DashStamp(now));
  r.append(" a request failed; the failure was caught and answered with 500:\n");
  if (debug) r.append(RequestDump(ctx)).append("\n");
  r.append(message).append("\n");
  // C++ exceptions carry no stack; the chain it escaped is the useful part.
  r.append("stack: not recorded; raised within the chain of ");
  r.append(ctx.Method()).append(" ").append(ctx.Path()).append("\n");
  r.append("\x1b[0m\n");
  return r;
}

}  // namespace

Handler Recovery(bool debug) {
  return [debug](Context& ctx) -> asio::awaitable<void> {
    std::string message;
    bool failed = false;
    try {
      co_await ctx.Next();
    } catch (const std::exception& e) {
      failed = true;
      message = e.what();
    } catch (...) {
      failed = true;
      message = "unknown exception";
    }
    if (!failed) co_return;
    WriteOut(STDERR_FILENO, Report(ctx, debug, message));
    // A begun answer cannot be replaced; the session closes the connection
    // when it went out short.
    if (!ctx.Written()) co_await ctx.Send(500, {}, {});
  };
}

}  // namespace engine
