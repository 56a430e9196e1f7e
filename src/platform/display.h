#pragma once
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/clock.h"
#include "platform/surface.h"

namespace tam::platform {

enum class RetraceWait { kNo, kYes };
enum class WindowMode { kFullscreen, kWindowed };

struct DisplayOptions {
  std::string title = "Tambala";
  WindowMode mode = WindowMode::kFullscreen;
};

// The 640 x 480 x 8 display: two pages and a 256-entry palette, shown through an SDL window
// with nearest-neighbour integer scaling and letterboxing. Flips wait for the vertical retrace
// through vsync, or pace themselves at 60 Hz on the clock where there is no vsync. The window
// switches between full screen (the desktop's resolution) and a window, which is never made
// smaller than the picture.
class Display {
 public:
  // Opens the window; on failure returns null and sets *error to SDL's text.
  static std::unique_ptr<Display> Open(const DisplayOptions& options, Clock& clock, std::string* error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Surface& BackPage() { return *pages_[back_]; }
  const Surface& FrontPage() const { return *pages_[1 - back_]; }

  // Writes palette entries [start, start + count) from `palette` (same indexes).
  void SetPalette(const Palette& palette, int start = 0, int count = 256);
  // The palette last written.
  const Palette& GetPalette() const { return written_; }
  // Makes the written palette the one shown; with a retrace wait the front page is shown again
  // at the next retrace.
  void RealizePalette(RetraceWait wait);
  // Shows the back page; the old front page becomes the back page.
  void Flip(RetraceWait wait);
  // What a retrace wait does until its deadline (a Clock time) instead of sleeping: the program
  // reads the keys that arrive meanwhile. It must return once the clock reaches the deadline.
  void SetIdleWait(std::function<void(uint64_t deadline)> wait) { idle_wait_ = std::move(wait); }

  // The shown front page and palette as a bitmap (for screenshots).
  Bitmap Snapshot() const;
  // Restores and raises the window (a second copy asked for it).
  void Raise();
  // The mode the window is in.
  WindowMode Mode() const { return mode_; }
  // Switches the window to `mode`: full screen, or a window of the size and place it had before
  // (at first the doubled picture where the desktop has room for it, centred). False, with SDL's
  // text in *error, when SDL refused; the mode stays as it was.
  bool SetMode(WindowMode mode, std::string* error = nullptr);
  // After the window was moved, resized or shown: when the window manager switched the window's
  // mode by itself (its own key binding, a panel), the display takes the switch over and answers
  // the new mode. A switch the display asked for is waited for (a second at most) before the
  // window manager's state counts again.
  std::optional<WindowMode> FollowWindowManager();
  bool HasVsync() const { return vsync_; }
  SDL_Window* Window() const { return window_; }

 private:
  Display(Clock& clock) : clock_(clock) {}
  void Present(RetraceWait wait);
  // The window cannot be made smaller than the picture.
  void KeepMinimumSize();

  Clock& clock_;
  bool headless_ = false;  // SDL's dummy or offscreen driver: the mode is only remembered
  WindowMode mode_ = WindowMode::kFullscreen;
  std::optional<uint64_t> switch_asked_at_;  // the clock's time of the last switch asked of SDL
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<Surface> pages_[2];
  int back_ = 0;
  Palette written_{};
  Palette shown_{};
  uint32_t lut_[256] = {};
  bool vsync_ = false;
  std::function<void(uint64_t deadline)> idle_wait_;
  uint64_t next_deadline_ = 0;
  uint64_t frame_period_ = 16667;
  bool presented_ = false;  // the first present has been traced
};

}  // namespace tam::platform
