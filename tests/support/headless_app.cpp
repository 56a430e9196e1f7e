#include "support/headless_app.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/keyboard_map.h"
#include "shell/startup.h"

namespace tam::testing_support {

HeadlessApp::HeadlessApp(const Edition& edition) { Start(edition, own_home_.Path()); }

HeadlessApp::HeadlessApp(const Edition& edition, const std::string& home) { Start(edition, home); }

void HeadlessApp::Start(const Edition& edition, const std::string& home) {
  home_ = home;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TAMBALA_DATA", TAMBALA_DATA_DIR, 1);
  // The player's folders of this run: settings, score tables and caches never reach the real
  // home or the build's program directory.
  setenv("XDG_CONFIG_HOME", (home_ + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ + "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_ + "cache").c_str(), 1);
  app_ = std::make_unique<App>(edition, clock_);
  ProgramOptions options;
  options.headless = true;
  options.test_clock = true;
  options.executable_path = TAMBALA_BINARY_DIR "/tambala";
  StartUp(*app_, options);
  // The stages after the opening, as the first stage change would make them (on the test clock
  // the music engine is ready before the opening).
  app_->FinishStartUpSteps();
}

HeadlessApp::~HeadlessApp() {
  ShutDown(*app_);
  app_.reset();
  SDL_Quit();
}

void HeadlessApp::Iterate() { RunIteration(*app_); }

void HeadlessApp::PushKey(const char* name, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = platform::ScancodeFromName(name);
  SDL_PushEvent(&e);
}

void HeadlessApp::PushMouse(int type, int x, int y) {
  SDL_Event e{};
  e.type = static_cast<Uint32>(type);
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

}  // namespace tam::testing_support
