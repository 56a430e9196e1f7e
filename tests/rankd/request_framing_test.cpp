/*
 * Runs a table of raw request bytes through FrameRequest and checks the state it reports, whether
 * the headers are done, and where the request ends. The rows run from partial input through
 * complete requests to ones that must be handed over.
 */
#include "rankd/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tam::rankd {
namespace {

using State = RequestFrame::State;

TEST(RequestFraming, FindsWhereEachRequestEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    bool headers_done;
    // Counts headers plus declared body, so it can exceed the bytes supplied: post is 51 bytes,
    // and with only "ab" after it the expected total is still 56. Bytes of a following request are
    // left out.
    size_t total;
  };
  const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string post = "POST /rank/register HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  const Case cases[] = {
      {"nothing yet", "", State::kIncomplete, false, 0},
      {"a request line only", "GET / HTTP/1.1\r\n", State::kIncomplete, false, 0},
      {"headers cut short", "GET / HTTP/1.1\r\nHost: x\r\n", State::kIncomplete, false, 0},
      {"a whole GET", get, State::kComplete, true, get.size()},
      {"a GET and the next request's start", get + "GET /api", State::kComplete, true, get.size()},
      {"lines ending with a bare LF", "GET / HTTP/1.1\nHost: x\n\n", State::kComplete, true, 24},
      {"headers without their body", post + "ab", State::kIncomplete, true, post.size() + 5},
      {"headers and the body", post + "abcde", State::kComplete, true, post.size() + 5},
      {"the length in other letters", "POST / HTTP/1.1\r\ncontent-LENGTH:  2 \r\n\r\nab", State::kComplete, true,
       42},
      {"a body longer than taken", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", State::kHandOver, true, 0},
      {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", State::kHandOver, true, 0},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nab", State::kHandOver,
       true, 0},
      {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::kHandOver, true, 0},
  };
  for (const Case& c : cases) {
    // The 4096 limit makes the 4097 row one byte too long.
    const RequestFrame frame = FrameRequest(c.bytes, 4096);
    EXPECT_EQ(frame.state, c.state) << c.what;
    EXPECT_EQ(frame.headers_done, c.headers_done) << c.what;
    // Hand-over rows carry a placeholder 0, so their total is not compared.
    if (c.state != State::kHandOver) {
      EXPECT_EQ(frame.total_bytes, c.total) << c.what;
    }
  }
}

}  // namespace
}  // namespace tam::rankd
