#include "server/middleware/is_login.hpp"

#include <optional>
#include <string>

#include "global/global.hpp"
#include "pkg/cookie/cookie.hpp"
#include "server/api/respond.hpp"

namespace middleware {
namespace {

// Only the cookie counts: a token in another header or the query is ignored.
bool LoggedIn(const engine::Context& ctx) {
  std::optional<std::string_view> raw = cookie::Find(ctx.HeaderValues("Cookie"), "auth");
  std::string token = raw ? cookie::QueryUnescape(*raw).value_or("") : "";
  jwt::Claims claims = global::Signer.Decode(token);
  return claims.valid && claims.id == global::LoginID;
}

}  // namespace

engine::Handler IsLogin() {
  return [](engine::Context& ctx) -> boost::asio::awaitable<void> {
    if (LoggedIn(ctx)) {
      co_await ctx.Next();
      co_return;
    }
    // A named text, not a temporary: g++ 12 destroys a temporary that lives
    // across a suspension twice.
    std::string text = "请先登录";
    co_await api::WriteError(ctx, std::move(text), -1001);
  };
}

}  // namespace middleware
