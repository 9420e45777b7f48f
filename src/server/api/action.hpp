// POST /api/action/login: checks the administrator's user name and password
// and hands out a login token, in the body and as the cookie "auth".
//
//   {"username":"admin","password":"pw"}  ->  {"result":{"token":"eyJ..."}}
//   Set-Cookie: auth=eyJ...; Path=/; Max-Age=2592000; HttpOnly
//
// A wrong user name or password answers {"error":"账号或密码错误","success":-1};
// an unreadable body the reader's error text with success -1.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "pkg/engine/context.hpp"

namespace api {

boost::asio::awaitable<void> ActionLoginPOST(engine::Context& ctx);

}  // namespace api
