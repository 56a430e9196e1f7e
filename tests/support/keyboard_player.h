#pragma once
// A player at the computer keyboard for whole-program tests: it listens to the music (the
// engine's song clock) and presses the lane keys of the human part's notes as they come, through
// the window's key events, as a person would; the game itself presses nothing (a play scored
// like any player's, where --autoplay is a demonstration that never is).
#include <array>
#include <cstddef>
#include <cstdint>

#include "song/song_track.h"

namespace tam {
class App;
}

namespace tam::testing_support {

class KeyboardPlayer {
 public:
  explicit KeyboardPlayer(App& app) : app_(app) {}
  // Before an iteration of the play screen: lets go of the lanes whose note has ended and presses
  // those of the notes that are due (a plain note is let go at the next iteration).
  void Step();
  // Lane keys pressed so far.
  int Presses() const { return presses_; }

 private:
  void Key(int lane, bool down);

  App& app_;
  size_t next_ = 0;
  std::array<int64_t, kLaneCount> release_at_ = EveryLane(int64_t{-1});  // -1: not held
  int presses_ = 0;
};

}  // namespace tam::testing_support
