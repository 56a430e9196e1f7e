// The ranking server's connections under slow, idle and too many clients: a real server process
// on loopback, driven by raw sockets.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rankd/support/rankd_harness.h"
#include "rankd/support/raw_connection.h"

namespace tam {
namespace {

constexpr const char* kRequest = "GET /api/songs HTTP/1.1\r\nHost: x\r\n\r\n";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class ConnectionGateTest : public ::testing::Test {
 protected:
  // The server stops cleanly on SIGTERM with connections still open (under the sanitizers:
  // without a report).
  void TearDown() override {
    const int status = server_.Stop();
    if (status != -1) {
      EXPECT_EQ(status, 0) << test::ReadWholeFile(log_);
    }
  }
  void StartServer(const std::vector<std::string>& extra) {
    ASSERT_TRUE(server_.Start(temp_.Path() + "/rank.db", extra, log_)) << test::ReadWholeFile(log_);
  }
  // Whether an ordinary request on a new connection gets its 200.
  bool Served() {
    httplib::Client client("127.0.0.1", server_.Port());
    client.set_read_timeout(30, 0);
    auto res = client.Get("/api/songs");
    return res && res->status == 200;
  }
  test::TempFolder temp_{"rankd-gate"};
  const std::string log_ = temp_.Path() + "/rankd.log";
  test::RankdProcess server_;
};

// More slow or idle clients than workers: each holds a connection, none holds a worker, so
// another client's request is answered while they are still at it (before, the first eight took
// every worker until they gave up).
TEST_F(ConnectionGateTest, SlowAndIdleClientsLeaveTheWorkersToOthers) {
  struct Case {
    const char* what;
    std::string start;  // sent at once
    std::string trickle;  // then a byte every 250 ms, while the others are served
  };
  const Case cases[] = {
      {"headers a byte at a time", "GET / HTTP/1.1\r\n", "X-Slow: " + std::string(100, 'a')},
      {"a body a byte at a time", "POST /rank/register HTTP/1.1\r\nContent-Length: 4000\r\n\r\n",
       std::string(100, 'a')},
      {"idle after a request, kept alive", kRequest, ""},
  };
  StartServer({"--threads", "8", "--max-connections-per-address", "64"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<test::RawConnection>> slow;
    for (int i = 0; i < 16; ++i) {
      slow.push_back(std::make_unique<test::RawConnection>(server_.Port()));
      ASSERT_TRUE(slow.back()->Connected());
      ASSERT_TRUE(slow.back()->Send(c.start));
    }
    Pause(300);  // every slow client is in (an idle one has its answer)
    for (auto& connection : slow) connection->Receive(10);
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
      // 3 s of bytes (idle clients: 3 s of silence), less than any deadline of the old server.
      for (int step = 0; step < 12; ++step) {
        for (auto& connection : slow) {
          if (step < static_cast<int>(c.trickle.size())) connection->Send(c.trickle.substr(step, 1));
        }
        Pause(250);
      }
      trickling = false;
      for (auto& connection : slow) connection->Close();
    });
    const bool served = Served();
    const bool before_they_finished = trickling;
    trickler.join();
    EXPECT_TRUE(served) << test::ReadWholeFile(log_);
    EXPECT_TRUE(before_they_finished) << "answered only once the slow clients had gone";
  }
}

// A request must arrive in time: its headers within 5 s, its body at a minimum rate; a client
// too slow is told so and closed, an idle one closed (the client keeps sending all along).
TEST_F(ConnectionGateTest, ClosesAConnectionWhoseRequestDoesNotArriveInTime) {
  struct Case {
    const char* what;
    std::string start;
    char trickle;  // 0: nothing more
    const char* answer;
  };
  const Case cases[] = {
      {"headers a byte at a time", "GET / HTTP/1.1\r\n", 'a', "HTTP/1.1 408 Request Timeout"},
      {"a body a byte at a time", "POST /rank/register HTTP/1.1\r\nContent-Length: 100\r\n\r\n", 'a',
       "HTTP/1.1 408 Request Timeout"},
      {"nothing at all", "", 0, ""},
      {"nothing after a request", kRequest, 0, "HTTP/1.1 200 OK"},
  };
  StartServer({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RawConnection connection(server_.Port());
    ASSERT_TRUE(connection.Connected());
    ASSERT_TRUE(connection.Send(c.start));
    std::string received;
    bool closed = false;
    // Up to 30 s, a byte every 300 ms: far longer than a request is given.
    for (int step = 0; step < 100 && !closed; ++step) {
      if (c.trickle) connection.Send(std::string(1, c.trickle));
      received += connection.Receive(300);
      closed = connection.ClosedByServer(0);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(received.rfind(c.answer, 0), 0u) << received;
    if (std::string(c.answer).empty()) {
      EXPECT_EQ(received, "");
    }
  }
  EXPECT_TRUE(Served()) << "the server goes on";
}

// One address holds at most its share of the connections; the rest are refused at once, and a
// connection closed makes room again. Behind a proxy, the proxy on this machine is not capped.
TEST_F(ConnectionGateTest, CapsTheConnectionsOfOneAddress) {
  StartServer({"--max-connections-per-address", "4"});
  std::vector<std::unique_ptr<test::RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<test::RawConnection>(server_.Port()));
    ASSERT_TRUE(held.back()->Send("GET / HTTP/1.1\r\n"));
  }
  Pause(200);
  test::RawConnection refused(server_.Port(), "127.0.0.2");  // the same machine as 127.0.0.1
  const std::string answer = refused.Receive(2000);
  EXPECT_EQ(answer.rfind("HTTP/1.1 503 Service Unavailable", 0), 0u) << answer;
  EXPECT_NE(answer.find("too many connections from this address"), std::string::npos) << answer;
  EXPECT_TRUE(refused.ClosedByServer(2000));
  EXPECT_FALSE(Served());
  held.back()->Close();
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    served = Served();
    if (!served) Pause(100);
  }
  EXPECT_TRUE(served) << "room again";
  ASSERT_EQ(server_.Stop(), 0);

  StartServer({"--max-connections-per-address", "4", "--behind-proxy"});
  std::vector<std::unique_ptr<test::RawConnection>> proxied;
  for (int i = 0; i < 8; ++i) {
    proxied.push_back(std::make_unique<test::RawConnection>(server_.Port()));
    ASSERT_TRUE(proxied.back()->Send("GET / HTTP/1.1\r\n"));
  }
  Pause(200);
  EXPECT_TRUE(Served()) << "the proxy's connections are not capped";
}

// When every connection is taken, the one idle longest is closed for a new client.
TEST_F(ConnectionGateTest, AFullServerClosesTheLongestIdleConnectionForANewOne) {
  StartServer({"--max-connections", "16", "--max-connections-per-address", "0"});
  std::vector<std::unique_ptr<test::RawConnection>> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(std::make_unique<test::RawConnection>(server_.Port()));
    ASSERT_TRUE(idle.back()->Send(kRequest));
    ASSERT_NE(idle.back()->Receive(300).find("200 OK"), std::string::npos);
  }
  EXPECT_TRUE(Served());
  EXPECT_TRUE(idle.front()->ClosedByServer(2000)) << "the first idle one made room";
  EXPECT_FALSE(idle.back()->ClosedByServer(0)) << "the last is still open";
}

}  // namespace
}  // namespace tam
