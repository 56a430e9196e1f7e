#pragma once
#include <cstdint>

namespace tam::platform {

// Whether an audio stream that opened has started to ask for sound. A stream can open and then
// never call back (a sound server with no output connected): the program would be silent, its
// music clock would stand still, and closing the stream would wait for ever. The watch gives
// the stream kGraceMicros to render kStartedMillis of sound.
//
// The time counted is the time the looks see pass, each gap between two looks counted as at
// most kLongestGapMicros: a process stopped in a debugger, or a machine so busy that the main
// thread itself stalls, gives the stream as much more time as it takes from the looks.
class StreamStartWatch {
 public:
  static constexpr uint64_t kGraceMicros = 2'000'000;
  static constexpr uint64_t kLongestGapMicros = 100'000;
  static constexpr int kStartedMillis = 250;

  enum class State { kWaiting, kStarted, kStalled };

  // Watches a stream of `rate` frames a second, opened at `opened_micros` (a monotonic time).
  StreamStartWatch(uint64_t opened_micros, int rate);
  // A look at `now_micros` at a stream that has rendered `frames` since it opened. Once the
  // answer is kStarted or kStalled it stays so.
  State Look(uint64_t now_micros, uint64_t frames);

 private:
  uint64_t last_look_micros_;
  uint64_t counted_micros_ = 0;
  uint64_t started_frames_;
  State state_ = State::kWaiting;
};

}  // namespace tam::platform
