/*
 * Talks to the window manager through Xlib, on the display and window handles SDL hands out. One
 * function reads the window's state property, the other rewrites its size hints; both give up
 * first when SDL reports no X11 window.
 */
#include "platform/x11_window_state.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tam::platform {

std::optional<bool> WindowManagerShowsFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the caller has filled in the version.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  ::Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, info.info.x11.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) != Success)
    return std::nullopt;
  bool shown_fullscreen = false;
  // A window without the property leaves type at None and so counts as not full screen, rather
  // than nullopt. Xlib returns format 32 items as longs, the size of an Atom.
  if (data && type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) shown_fullscreen = shown_fullscreen || atoms[i] == fullscreen;
  }
  if (data) XFree(data);
  return shown_fullscreen;
}

void LimitWindowManagerMinimumSize(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* display = info.info.x11.display;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  // Setting the hints replaces the whole property, so the present ones are read first and kept.
  XGetWMNormalHints(display, info.info.x11.window, hints, &supplied);
  hints->min_width = width;
  hints->min_height = height;
  hints->flags |= PMinSize;
  XSetWMNormalHints(display, info.info.x11.window, hints);
  XFree(hints);
  XFlush(display);
}

}  // namespace tam::platform
