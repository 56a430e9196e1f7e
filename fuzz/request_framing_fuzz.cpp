// Feeds arbitrary bytes, as what a client sent on a connection, to the ranking server's reader of
// where a request ends. Besides the sanitizers' checks it aborts when a frame claims more bytes
// than arrived, or when the same bytes cut at the request's end frame differently.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "rankd/request_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  using State = tam::rankd::RequestFrame::State;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto frame = tam::rankd::FrameRequest(bytes, 4096);
  Require(frame.header_bytes <= size);
  Require(frame.headers_done == (frame.header_bytes > 0));
  if (frame.state == State::kComplete) {
    Require(frame.total_bytes <= size && frame.total_bytes == frame.header_bytes + frame.body_bytes);
    Require(frame.body_bytes <= 4096);
    const auto again = tam::rankd::FrameRequest(bytes.substr(0, frame.total_bytes), 4096);
    Require(again.state == State::kComplete && again.total_bytes == frame.total_bytes);
  }
  if (frame.headers_done) {
    // Fewer bytes than the headers: still waiting for them.
    const auto shorter = tam::rankd::FrameRequest(bytes.substr(0, frame.header_bytes - 1), 4096);
    Require(!shorter.headers_done);
  }
  return 0;
}
