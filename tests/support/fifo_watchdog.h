#pragma once
// Tests of readers that must never wait on a FIFO put in place of a file: a reader that does
// wait fails its test instead of holding it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tam::testing_support {

// Runs `reader` on a thread of its own and answers whether it came back on its own. A reader
// that waits on one of the FIFOs in `fifos` is let go (each gets writers that close at once,
// so its open returns and its read ends) and the answer is false.
inline bool ReturnsWithoutWaiting(const std::vector<std::string>& fifos, const std::function<void()>& reader) {
  // Long enough for any reader on a loaded machine; a reader that waits on a FIFO waits forever.
  constexpr auto kPatience = std::chrono::seconds(20);
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread thread([&] {
    reader();
    done.set_value();
  });
  const bool on_its_own = finished.wait_for(kPatience) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    for (const std::string& fifo : fifos) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  }
  thread.join();
  return on_its_own;
}

}  // namespace tam::testing_support
