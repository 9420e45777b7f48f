#include "server/api/respond.hpp"

#include <boost/beast/http/field.hpp>

#include "models/response_json.hpp"

namespace api {

asio::awaitable<void> SendJSON(engine::Context& ctx, std::string body) {
  ctx.SetStatus(200);
  // A stage before the handler may already have chosen a content type.
  auto& headers = ctx.ResponseHeaders();
  if (headers.find(boost::beast::http::field::content_type) == headers.end()) {
    headers.set(boost::beast::http::field::content_type, "application/json; charset=utf-8");
  }
  co_await ctx.Send(std::move(body));
}

asio::awaitable<void> WriteError(engine::Context& ctx, std::string text, std::int64_t success) {
  // Built outside the co_await expression: g++ 12 destroys an aggregate
  // temporary twice when it lives across a suspension.
  std::string body =
      models::ResponseJSON{.Error = std::move(text), .Success = success}.MarshalJSON();
  co_await SendJSON(ctx, std::move(body));
}

asio::awaitable<errors::Result<json::Value>> ReadFirstValue(engine::Context& ctx) {
  json::StreamReader reader;
  for (;;) {
    errors::Result<std::string_view> piece = co_await ctx.ReadBody();
    if (!piece) co_return std::unexpected(std::move(piece).error());
    // Stop reading as soon as the first value is complete: the rest of the
    // body is never examined, so an endless body cannot hold the handler.
    errors::Result<bool> done = reader.Feed(*piece);
    if (!done) co_return std::unexpected(std::move(done).error());
    if (*done || piece->empty()) break;
  }
  co_return reader.Finish();
}

}  // namespace api
