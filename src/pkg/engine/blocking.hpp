// Running blocking work (password hashing, child processes, file reads)
// off the I/O threads, so that one slow request never stalls the others.
//
//   auto ok = co_await engine::RunBlocking([&] { return pass::Verify(pw, hash); });
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>

namespace engine {

// The process-wide pool that blocking work runs on.
boost::asio::thread_pool& BlockingPool();

template <class F>
auto RunBlocking(F f) -> boost::asio::awaitable<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  co_return co_await boost::asio::co_spawn(
      BlockingPool(),
      [fn = std::move(f)]() mutable -> boost::asio::awaitable<R> {
        if constexpr (std::is_void_v<R>) {
          fn();
          co_return;
        } else {
          co_return fn();
        }
      },
      boost::asio::use_awaitable);
}

}  // namespace engine
