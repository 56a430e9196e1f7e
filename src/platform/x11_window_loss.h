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
// Reads the server's answers to every request made so far, under this handler: due just before
// SDL_Quit, which puts SDL's first handler back before it closes the display, so an error about the
// lost window still on its way (from the shutdown's own requests on it) would end the program
// there with an X error instead of the exit code of a normal shutdown.
void ReadPendingWindowErrors();
// Puts the earlier handlers back (before the window is destroyed, or after: both are safe).
void StopWatchingForWindowLoss();

}  // namespace tam::platform
