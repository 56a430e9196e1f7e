#pragma once
#include <string>

namespace tam::platform {

// The video drivers SDL is to try, in order, as SDL_HINT_VIDEODRIVER takes them, for a session
// with these environment values (null when unset): empty when SDL's own order stands, which it
// does whenever the player names drivers in SDL_VIDEODRIVER. On a Wayland session
// (WAYLAND_DISPLAY set) the game draws on Wayland itself rather than through XWayland, which
// SDL 2.26 would pick first, and falls back to X11 when the compositor cannot be reached.
std::string PreferredVideoDrivers(const char* sdl_videodriver, const char* wayland_display);

// Gives SDL the order PreferredVideoDrivers chooses for this process's environment. Called
// before the video subsystem starts.
void PreferWaylandOnWaylandSessions();

}  // namespace tam::platform
