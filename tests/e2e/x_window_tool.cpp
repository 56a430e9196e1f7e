// A small X client for the window-manager tests: it does what a person, a panel or the window
// manager does to the game's window, and looks at the screen.
//   x_window_tool wait-wm                      until a window manager runs (10 s at most)
//   x_window_tool shot FILE.png                the whole screen as a PNG
//   x_window_tool picture FILE.png X Y W H S [AX AY AW AH]
//                                              checks a screen shot: the game's picture fills
//                                              the rectangle at scale S (every S x S block one
//                                              colour, every edge of it drawn) and the rest of
//                                              the screen (of the area AX AY AW AH) is black
//   x_window_tool locate FILE.png FRAME.png S  where in a screen shot the game's own frame (a
//                                              shot its script wrote) is shown at scale S:
//                                              prints "X Y PERCENT", the place where most of a
//                                              grid of the frame's pixels match; exit 1 when
//                                              fewer than 80% do (the menu animates a little)
//   x_window_tool find TITLE                   the id of a window with this title (exit 1: none)
//   x_window_tool state WINDOW                 "x y width height fullscreen" of a window, in
//                                              screen coordinates
//   x_window_tool close WINDOW                 asks the window manager to close the window, as
//                                              its close button or a panel does
//   x_window_tool focus-thief SECONDS          opens a window of its own that takes the focus,
//                                              keeps it for SECONDS, then closes it
//   x_window_tool fullscreen WINDOW            asks the window manager to toggle the window's
//                                              full screen state, as its own key binding does
//   x_window_tool min-size WINDOW              "width height" of the smallest size the window
//                                              allows (its WM_NORMAL_HINTS; "0 0": none)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

Window ParseWindow(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

bool HasWindowManager(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     count == 1;
  if (data) XFree(data);
  return found;
}

int Shot(Display* display, const char* path) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "x_window_tool: the screen cannot be read\n");
    return 1;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image->width; ++x) row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  XDestroyImage(image);
  return ok ? 0 : 1;
}

int Picture(const char* path, int px, int py, int pw, int ph, int scale, int ax, int ay, int aw, int ah) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "x_window_tool: cannot read %s\n", path);
    return 1;
  }
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (px < 0 || py < 0 || pw <= 0 || ph <= 0 || scale <= 0 || px + pw > w || py + ph > h) {
    std::printf("the picture's rectangle %dx%d at %d,%d (scale %d) does not lie on the %dx%d shot\n", pw, ph, px, py,
                scale, w, h);
    cairo_surface_destroy(surface);
    return 1;
  }
  if (ax < 0) aw += ax, ax = 0;
  if (ay < 0) ah += ay, ay = 0;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto at = [&](int x, int y) {
    return *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x) & 0xFFFFFF;
  };
  int status = 0;
  long lit_outside = 0;
  int first_x = -1, first_y = -1;
  if (aw <= 0) aw = w, ah = h;
  for (int y = ay; y < ay + ah && y < h; ++y)
    for (int x = ax; x < ax + aw && x < w; ++x) {
      const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
      if (!inside && at(x, y) != 0) {
        if (lit_outside++ == 0) first_x = x, first_y = y;
      }
    }
  if (lit_outside) {
    std::printf("%ld pixels outside the picture are not black (the first at %d,%d)\n", lit_outside, first_x, first_y);
    status = 1;
  }
  long mixed_blocks = 0;
  for (int by = py; by + scale <= py + ph; by += scale)
    for (int bx = px; bx + scale <= px + pw; bx += scale) {
      const uint32_t c = at(bx, by);
      bool same = true;
      for (int y = by; y < by + scale && same; ++y)
        for (int x = bx; x < bx + scale && same; ++x) same = at(x, y) == c;
      if (!same) ++mixed_blocks;
    }
  if (mixed_blocks) {
    std::printf("%ld blocks of %dx%d are not one colour: the picture is not scaled %d times\n", mixed_blocks,
                scale, scale, scale);
    status = 1;
  }
  // The picture reaches every edge of its rectangle: a lit pixel on each edge line.
  auto lit_line = [&](int x0, int y0, int dx, int dy, int n) {
    for (int i = 0; i < n; ++i)
      if (at(x0 + i * dx, y0 + i * dy) != 0) return true;
    return false;
  };
  if (!lit_line(px, py, 1, 0, pw) || !lit_line(px, py + ph - 1, 1, 0, pw) || !lit_line(px, py, 0, 1, ph) ||
      !lit_line(px + pw - 1, py, 0, 1, ph)) {
    std::printf("the picture does not reach every edge of %dx%d at %d,%d\n", pw, ph, px, py);
    status = 1;
  }
  cairo_surface_destroy(surface);
  if (status == 0) std::printf("the picture fills %dx%d at %d,%d, scaled %d times; the rest is black\n", pw, ph, px, py, scale);
  return status;
}

cairo_surface_t* ReadPng(const char* path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  std::fprintf(stderr, "x_window_tool: cannot read %s\n", path);
  cairo_surface_destroy(surface);
  return nullptr;
}

int Locate(const char* shot_path, const char* frame_path, int scale) {
  cairo_surface_t* shot = ReadPng(shot_path);
  cairo_surface_t* frame = ReadPng(frame_path);
  int status = 1;
  if (shot && frame && scale > 0) {
    auto pixel = [](cairo_surface_t* surface, int x, int y) {
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
      return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * static_cast<size_t>(x)) & 0xFFFFFF;
    };
    const int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
    const int fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
    constexpr int kStep = 8;  // every 8th pixel of every 8th row of the frame
    const int samples = ((fw + kStep - 1) / kStep) * ((fh + kStep - 1) / kStep);
    const int allowed = samples / 5;
    int best = -1, best_x = 0, best_y = 0;
    for (int y = 0; y + fh * scale <= sh; ++y)
      for (int x = 0; x + fw * scale <= sw; ++x) {
        int misses = 0;
        for (int fy = 0; fy < fh && misses <= allowed; fy += kStep)
          for (int fx = 0; fx < fw && misses <= allowed; fx += kStep)
            if (pixel(shot, x + fx * scale, y + fy * scale) != pixel(frame, fx, fy)) ++misses;
        if (misses <= allowed && samples - misses > best) best = samples - misses, best_x = x, best_y = y;
      }
    if (best >= 0) {
      std::printf("%d %d %d\n", best_x, best_y, 100 * best / samples);
      status = 0;
    } else {
      std::printf("the frame is nowhere in the screen shot at scale %d\n", scale);
    }
  }
  if (shot) cairo_surface_destroy(shot);
  if (frame) cairo_surface_destroy(frame);
  return status;
}

int State(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool is_fullscreen = false;
  if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success && data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) is_fullscreen = is_fullscreen || atoms[i] == fullscreen;
    XFree(data);
  }
  std::printf("%d %d %d %d %d\n", x, y, attributes.width, attributes.height, is_fullscreen ? 1 : 0);
  return 0;
}

// _NET_CLOSE_WINDOW: the window manager sends the window WM_DELETE_WINDOW, as for its close
// button.
// Depth first through the whole tree: SDL's question box lives in a frame of the window manager.
Window FindByTitle(Display* display, Window under, const std::string& title) {
  // WM_NAME may be a STRING or a UTF8_STRING (as SDL's box sets it): compare the bytes.
  XTextProperty name{};
  if (XGetWMName(display, under, &name) && name.value) {
    const bool match = title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    if (match) return under;
  }
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, under, &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = FindByTitle(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// A request about `window` to the window manager, as pagers send them: a client message of
// `type` with up to five 32-bit values, sent to the root window.
void AskWindowManager(Display* display, Window window, const char* type, std::initializer_list<long> values) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  int i = 0;
  for (const long value : values) event.xclient.data.l[i++] = value;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

int Close(Display* display, Window window) {
  // From a pager or panel (2): a direct request of the user.
  AskWindowManager(display, window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
  return 0;
}

// _NET_WM_STATE with _NET_WM_STATE_TOGGLE: the window manager switches the full screen state.
int ToggleFullscreen(Display* display, Window window) {
  // _NET_WM_STATE_TOGGLE (2) of the full screen state, from a pager or panel (2): a direct
  // request of the user.
  AskWindowManager(display, window, "_NET_WM_STATE",
                   {2, static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)), 0, 2});
  return 0;
}

int MinSize(Display* display, Window window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display, window, &hints, &supplied)) return 1;
  if (hints.flags & PMinSize) std::printf("%d %d\n", hints.min_width, hints.min_height);
  else std::printf("0 0\n");
  return 0;
}

int FocusThief(Display* display, int seconds) {
  const Window root = DefaultRootWindow(display);
  Window window = XCreateSimpleWindow(display, root, 40, 40, 320, 200, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "Focus thief");
  XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
  XMapRaised(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  // Ask for the focus the way a pager does; the window manager gives it.
  AskWindowManager(display, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
  sleep(static_cast<unsigned>(seconds));
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "picture" && (argc == 8 || argc == 12)) {
    int area[4] = {0, 0, 0, 0};
    if (argc == 12)
      for (int i = 0; i < 4; ++i) area[i] = std::atoi(argv[8 + i]);
    return Picture(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                   std::atoi(argv[7]), area[0], area[1], area[2], area[3]);
  }
  if (verb == "locate" && argc == 5) return Locate(argv[2], argv[3], std::atoi(argv[4]));
  // Windows may go while the tree is walked: such errors are not ours to end on.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_window_tool: no X display\n");
    return 1;
  }
  int status = 2;
  if (verb == "wait-wm" && argc == 2) {
    status = 1;
    for (int i = 0; i < 100 && status; ++i) {
      if (HasWindowManager(display)) status = 0;
      else usleep(100000);
    }
  } else if (verb == "shot" && argc == 3) {
    status = Shot(display, argv[2]);
  } else if (verb == "state" && argc == 3) {
    status = State(display, ParseWindow(argv[2]));
  } else if (verb == "find" && argc == 3) {
    const Window found = FindByTitle(display, DefaultRootWindow(display), argv[2]);
    if (found) std::printf("%lu\n", found);
    status = found ? 0 : 1;
  } else if (verb == "close" && argc == 3) {
    status = Close(display, ParseWindow(argv[2]));
  } else if (verb == "fullscreen" && argc == 3) {
    status = ToggleFullscreen(display, ParseWindow(argv[2]));
  } else if (verb == "min-size" && argc == 3) {
    status = MinSize(display, ParseWindow(argv[2]));
  } else if (verb == "focus-thief" && argc == 3) {
    status = FocusThief(display, std::atoi(argv[2]));
  }
  if (status == 2) std::fprintf(stderr, "x_window_tool: bad arguments (see the comment at the top)\n");
  XCloseDisplay(display);
  return status;
}
