#pragma once
#include <cstdint>

namespace tam {

// The mascot's reaction rows that judgements choose.
enum class MascotReaction : int { kHit = 1, kGood = 2, kFault = 3 };

// Whoever shows the mascot of the game screen: hears every judgement except a Miss.
class MascotSink {
 public:
  virtual ~MascotSink() = default;
  // A judgement at `song_clock` asks for reaction `row` in animation frame `frame` (0..4).
  virtual void React(MascotReaction row, int frame, int32_t song_clock) = 0;
};

}  // namespace tam
