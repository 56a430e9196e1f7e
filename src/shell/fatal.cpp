/*
 * Fatal ends run the registered hook at most once, show a box and exit; an alert shows the same
 * kind of box and returns.
 */
#include "shell/fatal.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "shell/exit_status.h"

namespace tam {
namespace {

std::function<void()>& ShutdownHook() {
  static std::function<void()> hook;
  return hook;
}

[[noreturn]] void EndWithBox(const char* title, const std::string& text) {
  if (auto hook = std::move(ShutdownHook())) {
    // Emptied before the call, so a fatal error raised inside the hook goes straight to the box
    // instead of running it again.
    ShutdownHook() = nullptr;
    hook();
  }
  platform::ShowWarningBox(title, text);
  std::exit(kExitFatalError);
}

}  // namespace

void SetFatalShutdownHook(std::function<void()> hook) { ShutdownHook() = std::move(hook); }

void FatalError(const std::string& text) { EndWithBox("Fatal Error", text); }

void KitFatalError(const std::string& text) { EndWithBox("MGL Fatal Error!", text); }

void ShowAlert(const std::string& text) { platform::ShowWarningBox("Alert", text); }

}  // namespace tam
