/*
 * Formats each message once, then hands it to standard error, to the active capture, or to both.
 * The capture text is one global string that exists only while capturing.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tam::platform {
namespace {

// Being a local static, the mutex is built on first use, so tracing works even during static
// initialisation.
std::mutex& CaptureMutex() {
  static std::mutex m;
  return m;
}
std::string* g_capture = nullptr;  // guarded by CaptureMutex()

}  // namespace

void Trace(const char* format, ...) {
  static const bool to_stderr = std::getenv("TAMBALA_TRACE") != nullptr;
  // Longer messages are cut to 1023 characters.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (to_stderr) std::fputs(text, stderr);
  std::lock_guard lock(CaptureMutex());
  if (g_capture) g_capture->append(text);
}

TraceCapture::TraceCapture() {
  std::lock_guard lock(CaptureMutex());
  delete g_capture;
  g_capture = new std::string;
}

TraceCapture::~TraceCapture() {
  std::lock_guard lock(CaptureMutex());
  delete g_capture;
  g_capture = nullptr;
}

std::string TraceCapture::Text() const {
  std::lock_guard lock(CaptureMutex());
  return g_capture ? *g_capture : std::string();
}

}  // namespace tam::platform
