#pragma once
#include <cstddef>
#include <string_view>

namespace tam::rankd {

// How far the bytes a connection sent make up its next HTTP request.
struct RequestFrame {
  enum class State {
    kIncomplete,  // more bytes are needed (headers_done: the headers are in, the body is not)
    kComplete,    // the whole request is in: its first `total_bytes`
    kHandOver,    // the HTTP library answers it as it is (chunked, a body too long, a bad length)
  };
  State state = State::kIncomplete;
  bool headers_done = false;
  size_t header_bytes = 0;  // the request line and headers with the empty line ending them
  size_t body_bytes = 0;    // what Content-Length announces
  size_t total_bytes = 0;
};

// Reads the request line and headers at the start of `buffered` far enough to know where the
// request ends: after its headers and the body of its Content-Length. A body longer than
// `max_body_bytes` is not waited for.
RequestFrame FrameRequest(std::string_view buffered, size_t max_body_bytes);

}  // namespace tam::rankd
