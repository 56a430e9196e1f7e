#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "song/song_track.h"

namespace tam {

// A plain note is let go this many ticks after its press (a 32nd note), or earlier when the
// lane's next note comes first.
inline constexpr int32_t kTapTicks = 96;

// A note the demonstration player presses: its lane and the clocks of its press and of its
// release (the end of a held note; kTapTicks after the press for a plain one).
struct AutoNote {
  int lane = 0;
  int32_t press = 0;
  int32_t release = 0;
};

// The demonstration player (--autoplay): the fingers of a flawless player. It presses each note's
// lane at the note's own clock and lets it go at its release, as key events of the player would
// come: the stage carries each action out the moment its clock comes, between frames too, and
// judges it as it judges a key. A lane still held when its next note comes is let go first.
class AutoPresser {
 public:
  // Note i of `count` (nullopt: nothing to press), in the order of their presses.
  using NoteAt = std::function<std::optional<AutoNote>(size_t index)>;
  // A lane's key goes down or up.
  using KeyAction = std::function<void(int lane, bool down)>;

  // Starts again at the first note with every lane free.
  void Reset();
  // The clock of its next key action; none once every note has been pressed and let go.
  std::optional<int32_t> NextTick(size_t count, const NoteAt& note);
  // Carries out every key action due by `clock`, in the order of their clocks (at one clock a
  // release before a press), through `act`.
  void Step(int32_t clock, size_t count, const NoteAt& note, const KeyAction& act);
  // Lets go of every lane it holds (the stage is left): no key stays down for the next screen.
  void ReleaseAll(const KeyAction& act);
  // The song jumped back (a practice loop): every lane it holds is let go, and it goes on with
  // note `index`.
  void GoOnFrom(size_t index, const KeyAction& act);

 private:
  // The next note to press, none at the end.
  std::optional<AutoNote> Peek(size_t count, const NoteAt& note);
  // The held lane whose release comes first.
  std::optional<size_t> FirstRelease() const;

  size_t next_ = 0;
  std::array<std::optional<int32_t>, kLaneCount> release_{};
};

// The microseconds until a clock that reads `clock` now and runs at `bpm` beats a minute (768
// ticks a beat) reaches `tick`: 0 when it has, else at least 1 (rounded up, so a wake-up at that
// moment finds the tick reached unless the tempo changed on the way).
uint64_t MicrosUntilTick(int32_t clock, int32_t tick, double bpm);

}  // namespace tam
