#pragma once
#include <memory>

#include "platform/clock.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "shell/edition.h"

namespace tam::testing_support {

// The whole program started headless on the test clock with the data the build made, so
// tests drive the real stages one main-loop iteration at a time.
class HeadlessApp {
 public:
  explicit HeadlessApp(const Edition& edition = kEdition10P);
  // A run that uses the player's folders below `home` (ending with '/'), made by an earlier run:
  // a restart of the program.
  HeadlessApp(const Edition& edition, const std::string& home);
  ~HeadlessApp();
  App& app() { return *app_; }
  platform::TestClock& clock() { return clock_; }
  // The private folder that holds this run's XDG_CONFIG_HOME ("config/"), XDG_DATA_HOME
  // ("data/") and XDG_CACHE_HOME ("cache/"); ends with '/'.
  const std::string& Home() const { return home_; }
  // One main-loop iteration.
  void Iterate();
  // Iterations until `done` answers true or `max_iterations` ran; answers whether it did.
  template <typename Done>
  bool IterateUntil(Done done, int max_iterations) {
    for (int i = 0; i < max_iterations; ++i) {
      if (done()) return true;
      Iterate();
    }
    return done();
  }
  // Queues a key press or release through the window's event queue.
  void PushKey(const char* name, bool down);
  void PushMouse(int type, int x, int y);

 private:
  void Start(const Edition& edition, const std::string& home);
  res::TempDirectory own_home_;  // the player's folders of this run: never the real ones
  std::string home_;
  platform::TestClock clock_;
  std::unique_ptr<App> app_;
};

}  // namespace tam::testing_support
