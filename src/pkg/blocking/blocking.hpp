// Running blocking work (password hashing, child processes) off the I/O
// threads, so that one slow request never stalls the others.
//
//   bool ok = co_await blocking::Run([&] { return CheckPassword(pw, hash); });
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>

namespace blocking {

// The process-wide pool that blocking work runs on, made on first use.
boost::asio::thread_pool& Pool();

// Runs f on the pool and resumes the awaiting coroutine on its own executor
// with f's result. An exception thrown by f reaches the awaiting coroutine.
template <class F>
auto Run(F f) -> boost::asio::awaitable<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  // Named, not a temporary inside the co_await: g++ 12 destroys such a
  // temporary twice when its captures have destructors. Callers pass lambdas
  // whose captures are trivial (references, pointers) for the same reason.
  auto job = [fn = std::move(f)]() mutable -> boost::asio::awaitable<R> {
    if constexpr (std::is_void_v<R>) {
      fn();
      co_return;
    } else {
      co_return fn();
    }
  };
  co_return co_await boost::asio::co_spawn(Pool(), std::move(job), boost::asio::use_awaitable);
}

}  // namespace blocking
