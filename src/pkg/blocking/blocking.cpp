#include "pkg/blocking/blocking.hpp"

#include <algorithm>
#include <thread>

namespace blocking {

boost::asio::thread_pool& Pool() {
  // A few threads even on one core: a child process that hangs holds one
  // thread, and logins must still be checked meanwhile.
  static boost::asio::thread_pool pool(std::max(4u, std::thread::hardware_concurrency()));
  return pool;
}

}  // namespace blocking
