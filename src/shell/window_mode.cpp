/*
 * Picks the window mode at start-up and later carries out the mode changes recorded in the App's
 * two flags. Each flag is cleared before it is acted on, so one request is tried once even if it
 * fails.
 */
#include "shell/window_mode.h"

#include "platform/trace.h"
#include "settings/settings_store.h"
#include "shell/app.h"

namespace tam {
namespace {

platform::WindowMode Other(platform::WindowMode mode) {
  return mode == platform::WindowMode::kFullscreen ? platform::WindowMode::kWindowed : platform::WindowMode::kFullscreen;
}

int SettingOf(platform::WindowMode mode) { return mode == platform::WindowMode::kWindowed ? 1 : 0; }

}  // namespace

platform::WindowMode StartUpWindowMode(const ProgramOptions& options, const std::string& program_name) {
  if (options.window_mode) return *options.window_mode;
  return ReadWindowedSetting(program_name) == 1 ? platform::WindowMode::kWindowed : platform::WindowMode::kFullscreen;
}

void ApplyWindowModeRequests(App& app) {
  if (!app.display) return;
  if (app.window_changed) {
    app.window_changed = false;
    if (const auto followed = app.display->FollowWindowManager()) app.settings.windowed = SettingOf(*followed);
  }
  if (app.mode_switch_asked) {
    app.mode_switch_asked = false;
    // Read after the window manager's switch was taken over. The setting changes only when SetMode
    // succeeds, so it keeps matching the window.
    const platform::WindowMode wanted = Other(app.display->Mode());
    if (app.display->SetMode(wanted)) app.settings.windowed = SettingOf(wanted);
  }
}

}  // namespace tam
