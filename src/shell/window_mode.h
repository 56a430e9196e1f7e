#pragma once
#include <string>

#include "platform/display.h"
#include "shell/program.h"

namespace tam {

class App;

// The mode the window opens in: the command line's (--windowed, --fullscreen) when it names one,
// otherwise the one the settings of `program_name` keep (WINDOWED).
platform::WindowMode StartUpWindowMode(const ProgramOptions& options, const std::string& program_name);

// Carries out what the event pump recorded since the last call, between frames: Alt+Enter
// switches between full screen and a window; after the window was moved, resized or shown, a
// switch the window manager made by itself is taken over. The setting follows the mode either
// way, so the next start opens in it.
void ApplyWindowModeRequests(App& app);

}  // namespace tam
