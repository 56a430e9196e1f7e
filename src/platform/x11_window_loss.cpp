#include "platform/x11_window_loss.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

#include "platform/trace.h"

namespace tam::platform {
namespace {

// Xlib calls its handlers on the thread that made the failing request: the main thread, the
// only one that talks to the server. The flag is atomic because tests and the loop read it.
std::atomic<bool> window_lost{false};
Window watched_window = 0;
Display* watched_display = nullptr;
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_handler = nullptr;
void (*connection_lost_hook)() = nullptr;
int connection_lost_exit_code = 1;
bool installed = false;

int OnXError(Display* display, XErrorEvent* error) {
  const bool about_our_window = error->resourceid == watched_window;
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      (about_our_window || window_lost.load())) {
    if (!window_lost.exchange(true)) Trace("The window was destroyed from outside; the program ends\n");
    return 0;
  }
  return previous_error_handler ? previous_error_handler(display, error) : 0;
}

int OnXConnectionLost(Display*) {
  // Nothing may be asked of the server any more; Xlib ends the process if this returns.
  Trace("The connection to the X server was lost; the program ends\n");
  if (connection_lost_hook) connection_lost_hook();
  _exit(connection_lost_exit_code);
}

}  // namespace

void WatchForWindowLoss(SDL_Window* window, void (*on_connection_lost)(), int exit_code) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (installed || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched_window = info.info.x11.window;
  watched_display = info.info.x11.display;
  connection_lost_hook = on_connection_lost;
  connection_lost_exit_code = exit_code;
  window_lost.store(false);
  // SDL's own handler stays behind ours for every other error.
  previous_error_handler = XSetErrorHandler(OnXError);
  previous_io_handler = XSetIOErrorHandler(OnXConnectionLost);
  installed = true;
}

bool WindowLost() { return window_lost.load(); }

void ReadPendingWindowErrors() {
  if (installed && watched_display) XSync(watched_display, False);
}

void StopWatchingForWindowLoss() {
  if (!installed) return;
  XSetErrorHandler(previous_error_handler);
  XSetIOErrorHandler(previous_io_handler);
  installed = false;
  watched_display = nullptr;
  connection_lost_hook = nullptr;
}

}  // namespace tam::platform
