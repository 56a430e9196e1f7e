#pragma once
#include <string>

namespace tam::platform {

// The program's diagnostic trace: printf-style lines that are discarded unless the environment
// variable TAMBALA_TRACE is set (then they go to standard error) or a test captures them.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test support: while a capture is active every traced text is appended to it.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::string Text() const;
  bool Contains(const std::string& needle) const { return Text().find(needle) != std::string::npos; }
};

}  // namespace tam::platform
