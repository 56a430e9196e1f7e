#pragma once
#include <SDL2/SDL.h>

namespace tam::platform {

// The X server can take the window away while the game runs: another client destroys it (every
// later request on it fails with BadWindow or BadDrawable), or the connection itself is lost
// (the server ends, or a client such as xkill kills ours). SDL's handlers end the program on the
// spot for both, so the settings would not be saved and the temporary files would stay.
//
// After WatchForWindowLoss, errors about the lost window are noted instead (WindowLost) and the
// program ends through its normal shutdown; a lost connection, after which nothing may be asked
// of the server again, runs `on_connection_lost` (which must not use SDL's video or X) and
// ends the process with `exit_code`. Other X errors keep SDL's handling. On any other video
// driver (headless runs) nothing is installed.

// Main thread, once the window exists.
void WatchForWindowLoss(SDL_Window* window, void (*on_connection_lost)(), int exit_code);
// True once the server reported the window gone.
bool WindowLost();
// Puts the earlier handlers back (before the window is destroyed, or after: both are safe).
void StopWatchingForWindowLoss();

}  // namespace tam::platform
