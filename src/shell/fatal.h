#pragma once
#include <functional>
#include <string>

namespace tam {

// Ends the program: shuts the display down so the desktop comes back, shows `text` in a box
// titled "Fatal Error", and exits with code 1. Settings are not written.
[[noreturn]] void FatalError(const std::string& text);
// The graphics kit's own fatal box: the same, titled "MGL Fatal Error!".
[[noreturn]] void KitFatalError(const std::string& text);
// A warning that lets the program go on: a box titled "Alert".
void ShowAlert(const std::string& text);

// The shell registers how to shut the display down before a fatal box (none by default).
void SetFatalShutdownHook(std::function<void()> hook);

}  // namespace tam
