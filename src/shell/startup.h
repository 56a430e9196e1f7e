#pragma once

#include "shell/program.h"

namespace tam {

class App;

// Start-up in its fixed order, ending with the opening stage current; fatal failures end
// the program.
void StartUp(App& app, const ProgramOptions& options);
// One pass of the main loop: every pending event to the current stage, then its frame.
void RunIteration(App& app);
// The program lost (1) or regained (2) the focus: tells the current stage; frames stop while
// the focus is away, and every sprite is reloaded when it comes back.
void OnFocusChange(App& app, int code);
// Shutdown in its fixed order (nothing when start-up did not finish).
void ShutDown(App& app);

}  // namespace tam
