/*
 * Finds where the next HTTP request in a connection's buffer ends, keeping nothing between calls:
 * the buffer has to start at the request each time it is passed, with whatever has arrived since.
 * FrameRequest first looks for the empty line, then reads only the two headers that decide the
 * length. What it does not measure itself is marked kHandOver.
 */
#include "rankd/request_framing.h"

#include <charconv>

namespace tam::rankd {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// Also drops a trailing \r, since the lines are split at \n only.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Where the headers end (after the empty line), 0 while they have not ended. Lines end with
// CRLF or, as the HTTP library also takes them, a bare LF.
size_t HeadersEnd(std::string_view buffered) {
  for (size_t i = buffered.find('\n'); i != std::string_view::npos; i = buffered.find('\n', i + 1)) {
    if (i + 1 < buffered.size() && buffered[i + 1] == '\n') return i + 2;
    // In "GET / HTTP/1.1\r\nHost: a\r\n\r\n" the newline after the Host line is at index 24, so
    // the headers take 27 bytes.
    if (i + 2 < buffered.size() && buffered[i + 1] == '\r' && buffered[i + 2] == '\n') return i + 3;
  }
  return 0;
}

}  // namespace

RequestFrame FrameRequest(std::string_view buffered, size_t max_body_bytes) {
  RequestFrame frame;
  const size_t end = HeadersEnd(buffered);
  if (end == 0) return frame;
  frame.headers_done = true;
  frame.header_bytes = end;
  std::string_view headers = buffered.substr(0, end);
  bool has_length = false;
  headers.remove_prefix(headers.find('\n') + 1);  // the request line
  while (!headers.empty()) {
    const size_t line_end = headers.find('\n');
    const std::string_view line = headers.substr(0, line_end);
    headers.remove_prefix(line_end == std::string_view::npos ? headers.size() : line_end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameLetters(name, "transfer-encoding")) {
      frame.state = RequestFrame::State::kHandOver;
      return frame;
    }
    if (SameLetters(name, "content-length")) {
      size_t length = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), length);
      // A second Content-Length hands over even when it equals the first. A minus sign does not
      // parse into an unsigned length, and a number too large for size_t is reported in ec.
      if (has_length || value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() ||
          length > max_body_bytes) {
        frame.state = RequestFrame::State::kHandOver;
        return frame;
      }
      has_length = true;
      frame.body_bytes = length;
    }
  }
  frame.total_bytes = end + frame.body_bytes;
  // With 27 header bytes and a length of 10, 30 buffered bytes are incomplete; 40 are complete,
  // and the last 3 are not part of this request.
  frame.state = buffered.size() >= frame.total_bytes ? RequestFrame::State::kComplete
                                                     : RequestFrame::State::kIncomplete;
  return frame;
}

}  // namespace tam::rankd
