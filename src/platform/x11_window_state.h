#pragma once
#include <SDL2/SDL.h>

#include <optional>

namespace tam::platform {

// Whether the window manager shows `window` full screen: its _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN. SDL does not follow a switch the window manager makes by itself (its
// own key binding, a panel), so the display asks the window's state there. None where it cannot
// be asked (not an X11 window).
std::optional<bool> WindowManagerShowsFullscreen(SDL_Window* window);

// Tells the window manager that `window` may not be made smaller than `width` x `height` (its
// WM_NORMAL_HINTS), without moving or resizing it; nothing where it cannot be told (not an X11
// window). SDL gives the limit only to a window that is not full screen.
void LimitWindowManagerMinimumSize(SDL_Window* window, int width, int height);

}  // namespace tam::platform
