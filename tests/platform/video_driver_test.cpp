/*
 * Checks which SDL video drivers are preferred for given values of two environment variables,
 * passed as arguments so the real environment plays no part.
 */
#include "platform/video_driver.h"

#include <gtest/gtest.h>

namespace tam::platform {
namespace {

TEST(VideoDriverTest, WaylandSessionsTryWaylandFirstAndThePlayersChoiceWins) {
  struct Case {
    const char* what;
    const char* sdl_videodriver;
    const char* wayland_display;
    const char* expected;
  };
  // nullptr stands for an unset variable, and an empty one gives the same result. An empty
  // expected string means no preference is imposed.
  const Case cases[] = {
      {"a Wayland session", nullptr, "wayland-0", "wayland,x11"},
      {"a Wayland session with an empty SDL_VIDEODRIVER", "", "wayland-1", "wayland,x11"},
      {"an X11 session", nullptr, nullptr, ""},
      {"an empty WAYLAND_DISPLAY", nullptr, "", ""},
      {"the player's x11 on a Wayland session", "x11", "wayland-0", ""},
      {"the player's dummy driver", "dummy", "wayland-0", ""},
      {"the player's own list", "wayland", nullptr, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreferredVideoDrivers(c.sdl_videodriver, c.wayland_display), c.expected) << c.what;
}

}  // namespace
}  // namespace tam::platform
