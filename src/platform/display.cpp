#include "platform/display.h"

#include <cstring>

#include "platform/trace.h"
#include "platform/x11_window_state.h"

namespace tam::platform {

std::unique_ptr<Display> Display::Open(const DisplayOptions& options, Clock& clock, std::string* error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Display> d(new Display(clock));
  Trace("Display: video driver %s\n", SDL_GetCurrentVideoDriver());
  const bool headless = std::strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0 ||
                        std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
  d->headless_ = headless;
  d->mode_ = options.mode;
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  int w = kScreenWidth, h = kScreenHeight;
  if (!headless) {
    // Resizable in either mode: a full-screen start keeps this size for its first window.
    flags |= SDL_WINDOW_RESIZABLE;
    if (options.mode == WindowMode::kFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * w + 64 && usable.h >= 2 * h + 64) {
      w *= 2;
      h *= 2;
    }
  }
  d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!d->window_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  Uint32 renderer_flags = headless ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, renderer_flags);
  if (!d->renderer_ && !headless) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!d->renderer_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // After the renderer: making it may make the window again (for OpenGL), without the limit.
  d->KeepMinimumSize();
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(d->renderer_, &info) == 0) d->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_RenderSetLogicalSize(d->renderer_, kScreenWidth, kScreenHeight);
  SDL_RenderSetIntegerScale(d->renderer_, SDL_TRUE);
  d->texture_ = SDL_CreateTexture(d->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kScreenWidth, kScreenHeight);
  if (!d->texture_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_DisplayMode mode;
  if (!headless && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    d->frame_period_ = 1'000'000 / static_cast<uint64_t>(mode.refresh_rate);
  d->pages_[0] = std::make_unique<Surface>(kScreenWidth, kScreenHeight);
  d->pages_[1] = std::make_unique<Surface>(kScreenWidth, kScreenHeight);
  d->RealizePalette(RetraceWait::kNo);
  SDL_ShowCursor(SDL_DISABLE);
  return d;
}

Display::~Display() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void Display::SetPalette(const Palette& palette, int start, int count) {
  // Indexes outside 0..255 are skipped: start = -2 with count = 4 writes entries 0 and 1.
  for (int i = start; i < start + count && i < 256; ++i)
    if (i >= 0) written_[i] = palette[i];
}

void Display::RealizePalette(RetraceWait wait) {
  shown_ = written_;
  for (int i = 0; i < 256; ++i)
    lut_[i] = 0xFF000000u | (uint32_t{shown_[i].red} << 16) | (uint32_t{shown_[i].green} << 8) | shown_[i].blue;
  if (wait == RetraceWait::kYes) Present(RetraceWait::kYes);
}

void Display::Flip(RetraceWait wait) {
  back_ = 1 - back_;
  Present(wait);
}

void Display::Present(RetraceWait wait) {
  void* raw;
  int pitch;
  if (SDL_LockTexture(texture_, nullptr, &raw, &pitch) == 0) {
    const Surface& front = FrontPage();
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* src = front.Pixels() + static_cast<size_t>(y) * kScreenWidth;
      // The pitch counts bytes and may exceed four per pixel, so the row is found on a byte
      // pointer before the cast.
      uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raw) + static_cast<size_t>(y) * pitch);
      for (int x = 0; x < kScreenWidth; ++x) dst[x] = lut_[src[x]];
    }
    SDL_UnlockTexture(texture_);
  }
  if (wait == RetraceWait::kYes) {
    // Pace on the clock too: vsync does the waiting where it works, and a missing or
    // non-blocking vsync (dummy driver, some compositors) never turns the loop into a spin.
    const uint64_t now = clock_.NowMicros();
    // Restarts the schedule on the first wait or when over one period late, so a stall is not
    // followed by a burst of unpaced frames. With a deadline of 100000 and a period of 16667, a
    // time of 116667 keeps the schedule and 116668 restarts it.
    if (next_deadline_ == 0 || now > next_deadline_ + frame_period_) next_deadline_ = now;
    // With vsync the wait ends 2 ms early, leaving the rest to SDL_RenderPresent; waiting out the
    // full period could miss the retrace.
    const uint64_t margin = vsync_ ? 2000 : 0;
    if (next_deadline_ > now + margin) {
      if (idle_wait_) idle_wait_(next_deadline_ - margin);
      else clock_.SleepUntil(next_deadline_ - margin);
    }
    // Steps from the old deadline rather than from the present time, so small delays do not add
    // up.
    next_deadline_ += frame_period_;
  }
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  if (!presented_) {
    presented_ = true;
    Trace("Display: first frame presented\n");
  }
}

Bitmap Display::Snapshot() const {
  Bitmap out = FrontPage().CopyArea({0, 0, kScreenWidth, kScreenHeight}, shown_);
  return out;
}

void Display::Raise() {
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

void Display::KeepMinimumSize() {
  // SDL's own limit (it clamps the sizes asked of it) is set once.
  int w = 0, h = 0;
  SDL_GetWindowMinimumSize(window_, &w, &h);
  if (w != kScreenWidth || h != kScreenHeight) SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  // SDL tells the window manager only while the window is not full screen, drops the limit when
  // it switches, and telling it again through SDL resizes the window to the size SDL last knew
  // (the screen's, just after leaving full screen): the limit is given directly after each switch.
  if (!headless_) LimitWindowManagerMinimumSize(window_, kScreenWidth, kScreenHeight);
}

bool Display::SetMode(WindowMode mode, std::string* error) {
  if (mode == mode_) return true;
  if (!headless_) {
    if (SDL_SetWindowFullscreen(window_, mode == WindowMode::kFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      if (error) *error = SDL_GetError();
      Trace("Display: the switch to %s was refused: %s\n", mode == WindowMode::kFullscreen ? "full screen" : "a window",
            SDL_GetError());
      return false;
    }
    switch_asked_at_ = clock_.NowMicros();
    KeepMinimumSize();
  }
  mode_ = mode;
  Trace("Display: %s\n", mode == WindowMode::kFullscreen ? "full screen" : "in a window");
  return true;
}

std::optional<WindowMode> Display::FollowWindowManager() {
  if (headless_) return std::nullopt;
  const std::optional<bool> shown_fullscreen = WindowManagerShowsFullscreen(window_);
  if (!shown_fullscreen) return std::nullopt;
  const WindowMode shown = *shown_fullscreen ? WindowMode::kFullscreen : WindowMode::kWindowed;
  if (switch_asked_at_) {
    // Events read before the window manager carried out our own switch show the old state.
    constexpr uint64_t kSwitchWaitMicros = 1'000'000;
    if (shown != mode_ && clock_.NowMicros() - *switch_asked_at_ < kSwitchWaitMicros) return std::nullopt;
    switch_asked_at_.reset();
  }
  if (shown == mode_) return std::nullopt;
  // SDL keeps its own idea of the mode: it is told, so that its next switch starts from the truth
  // (the window manager has done it already, so nothing moves).
  SDL_SetWindowFullscreen(window_, shown == WindowMode::kFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  KeepMinimumSize();
  mode_ = shown;
  Trace("Display: the window manager switched to %s\n", shown == WindowMode::kFullscreen ? "full screen" : "a window");
  return shown;
}

}  // namespace tam::platform
