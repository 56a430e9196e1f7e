#include "platform/video_driver.h"

#include <SDL2/SDL.h>

#include "platform/trace.h"

namespace tam::platform {

std::string PreferredVideoDrivers(const char* sdl_videodriver, const char* wayland_display) {
  if (sdl_videodriver && *sdl_videodriver) return {};
  if (wayland_display && *wayland_display) return "wayland,x11";
  return {};
}

void PreferWaylandOnWaylandSessions() {
  const std::string drivers = PreferredVideoDrivers(SDL_getenv("SDL_VIDEODRIVER"), SDL_getenv("WAYLAND_DISPLAY"));
  if (drivers.empty()) return;
  // Above an SDL_VIDEODRIVER that is set but empty, which SDL would otherwise read in its place.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  Trace("Display: video drivers tried in the order %s\n", drivers.c_str());
}

}  // namespace tam::platform
