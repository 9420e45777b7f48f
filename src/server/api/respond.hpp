// The answer writer and the request reader every API handler uses.
//
// Every answer has status 200 and a compact JSON body; success or failure
// shows in the body only.
//
//   models::ResponseSystemCPU answer{.Result = cpu};
//   co_await api::WriteJSON(ctx, answer);
//   co_await api::WriteError(ctx, err.message, -1);   // {"error":"...","success":-1}
//
//   models::RequestActionLogin req;
//   if (auto r = co_await api::ReadJSON(ctx, req); !r)
//     co_return co_await api::WriteError(ctx, r.error().message, -1);
//
// Keep model temporaries out of co_await expressions (name them first, as
// above): g++ 12 destroys an aggregate temporary twice when it lives across a
// suspension, e.g. co_await api::WriteJSON(ctx, models::ResponseJSON{}) frees
// twice.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>

#include "pkg/engine/context.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/json/reader.hpp"

namespace api {

namespace asio = boost::asio;

// Status 200, Content-Type "application/json; charset=utf-8" unless the
// answer already has one, and body as given. A failed write is recorded on
// the context by the engine.
asio::awaitable<void> SendJSON(engine::Context& ctx, std::string body);

// Answers with the record's JSON text and nothing after it.
template <class T>
asio::awaitable<void> WriteJSON(engine::Context& ctx, const T& record) {
  co_await SendJSON(ctx, record.MarshalJSON());
}

// Answers with a bare envelope: {"error":text,"success":success}.
asio::awaitable<void> WriteError(engine::Context& ctx, std::string text, std::int64_t success);

// Reads the request body up to the end of its first JSON value (the rest is
// never read): "EOF" for an empty body, "unexpected EOF" for one cut short,
// the syntax error, or the text of a failed body read.
asio::awaitable<errors::Result<json::Value>> ReadFirstValue(engine::Context& ctx);

// Fills a request record (RequestActionLogin, FileBasicListRequest) from the
// body's first JSON value: the errors above, or the first type error.
template <class T>
asio::awaitable<errors::Result<void>> ReadJSON(engine::Context& ctx, T& record) {
  errors::Result<json::Value> v = co_await ReadFirstValue(ctx);
  if (!v) co_return std::unexpected(std::move(v).error());
  co_return json::Decode(*v, record);
}

}  // namespace api
