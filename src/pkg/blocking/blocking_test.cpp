/*
 * Checks that blocking::Run moves its work to a pool thread and resumes the caller on the
 * io_context thread, while a second coroutine shares that thread.
 */
#include "pkg/blocking/blocking.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <thread>

namespace asio = boost::asio;

TEST(Run, WorkLeavesTheIoThreadAndComesBack) {
  asio::io_context io;
  const auto io_thread = std::this_thread::get_id();
  std::thread::id work_thread, resumed_thread;
  int result = 0;
  int ticks = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        result = co_await blocking::Run([&] {
          work_thread = std::this_thread::get_id();
          // The 50 ms sleep holds a pool thread, not the io thread that runs the tick loop.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return 42;
        });
        resumed_thread = std::this_thread::get_id();
      },
      asio::detached);
  // A second coroutine keeps running while the first one's work blocks.
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        asio::steady_timer t(co_await asio::this_coro::executor);
        for (int i = 0; i < 3; ++i) {
          t.expires_after(std::chrono::milliseconds(1));
          co_await t.async_wait(asio::use_awaitable);
          ++ticks;
        }
      },
      asio::detached);
  io.run();
  EXPECT_EQ(result, 42);
  EXPECT_NE(work_thread, io_thread);
  // Run resumes the awaiting coroutine on its own executor, so the code after co_await runs on the
  // thread that called io.run().
  EXPECT_EQ(resumed_thread, io_thread);
  EXPECT_EQ(ticks, 3);
}
