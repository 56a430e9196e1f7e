// The HTTP client's control over a request in flight, against a loopback listener that keeps
// every byte it receives: a request stopped before it is written sends nothing at all, and one
// given up while it waits for its answer ends without one.
#include "platform/http_get.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback_listener.h"

namespace tam::platform {
namespace {

// Accepts one connection and reads it until the client closes it; never answers.
class SilentServer {
 public:
  SilentServer() {
    const testing_support::LoopbackSocket listening = testing_support::ListenOnLoopback();
    fd_ = listening.fd;
    port_ = listening.port;
    reader_ = std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      {
        std::lock_guard lock(mutex_);
        accepted_ = true;
      }
      accepted_changed_.notify_all();
      char buffer[512];
      for (ssize_t n; (n = read(c, buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<size_t>(n));
      }
      close(c);
    });
  }
  ~SilentServer() {
    shutdown(fd_, SHUT_RDWR);  // an accept still waiting ends
    close(fd_);
    if (reader_.joinable()) reader_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/rank/ranking.asp?rank=x"; }
  // Once the client has closed its connection: every byte that reached the server.
  std::string Received() {
    if (reader_.joinable()) reader_.join();
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Whether the client connected: its connection may wait to be accepted after the client has
  // gone, so this waits for the accept (at most 30 s, for a client that never connected).
  bool Accepted() {
    std::unique_lock lock(mutex_);
    return accepted_changed_.wait_for(lock, std::chrono::seconds(30), [&] { return accepted_; });
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
  std::condition_variable accepted_changed_;
  bool accepted_ = false;
};

TEST(HttpGetTest, ARequestStoppedBeforeItIsWrittenSendsNothing) {
  SilentServer server;
  HttpGetControl control;
  int asked = 0;
  control.write_request = [&] {
    ++asked;
    return false;
  };
  const HttpGetResult got = HttpGet(server.Url(), "TamRanking", 10, control);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(got.stopped);
  EXPECT_FALSE(got.answered);
  // Received waits for the server's reader to see the connection end, so it has accepted it.
  EXPECT_EQ(server.Received(), "") << "nothing of the request left";
  EXPECT_TRUE(server.Accepted()) << "the connection was made";
}

TEST(HttpGetTest, ARequestGivenUpWhileWaitingEndsWithoutAnAnswer) {
  SilentServer server;
  std::atomic<bool> written{false};
  HttpGetControl control;
  control.write_request = [&] { return written = true; };
  control.give_up = [&] { return written.load(); };  // as soon as the request is out
  const HttpGetResult got = HttpGet(server.Url(), "TamRanking", 10, control);
  EXPECT_TRUE(got.stopped);
  EXPECT_FALSE(got.answered);
  EXPECT_NE(server.Received().find("GET /rank/ranking.asp?rank=x HTTP/1.0\r\n"), std::string::npos)
      << "the request had left: giving up cannot take it back";
}

}  // namespace
}  // namespace tam::platform
