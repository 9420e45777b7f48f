#include "server/api/action.hpp"

#include <boost/beast/http/field.hpp>
#include <string>

#include "global/global.hpp"
#include "models/request_action_login.hpp"
#include "models/response_action_login.hpp"
#include "pkg/blocking/blocking.hpp"
#include "pkg/cookie/cookie.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/pass/pass.hpp"
#include "pkg/strutil/strutil.hpp"
#include "server/api/respond.hpp"

namespace api {
namespace {

// The cookie lives as long as the token it carries.
constexpr std::int64_t kCookieMaxAge = 2592000;

}  // namespace

boost::asio::awaitable<void> ActionLoginPOST(engine::Context& ctx) {
  // Texts handed to a coroutine are named locals, never temporaries: g++ 12
  // destroys a temporary that lives across a suspension twice.
  models::RequestActionLogin req;
  errors::Result<void> read = co_await ReadJSON(ctx, req);
  if (!read) {
    std::string text = std::move(read).error().message;
    co_await WriteError(ctx, std::move(text), -1);
    co_return;
  }

  const config::Config& conf = global::Conf;
  bool ok = req.Username == conf.Username;
  if (ok) {
    // bcrypt at cost 10 takes tens of milliseconds: keep it off the I/O
    // thread so that other requests go on being served meanwhile.
    ok = co_await blocking::Run(
        [&] { return pass::Verify(req.Password, conf.Password).has_value(); });
  }
  if (!ok) {
    std::string text = "账号或密码错误";
    co_await WriteError(ctx, std::move(text), -1);
    co_return;
  }

  std::string token = global::Signer.Encode(global::LoginID, "", "");
  cookie::Line line = cookie::Format({.name = "auth",
                                      .value = cookie::QueryEscape(token),
                                      .path = "/",
                                      .domain = std::string(ctx.Host()),
                                      .max_age = kCookieMaxAge,
                                      .http_only = true});
  if (line.domain_dropped) {
    logger::Print("cookie domain " + strutil::Quote(ctx.Host()) +
                  " is not a valid domain; the Domain attribute is dropped");
  }
  ctx.ResponseHeaders().insert(boost::beast::http::field::set_cookie, line.text);
  models::ResponseActionLogin answer;
  answer.Result.emplace().Token = std::move(token);
  co_await WriteJSON(ctx, answer);
}

}  // namespace api
