#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "play/bar_map.h"
#include "play/play_pause.h"
#include "play/practice_loop.h"
#include "song/song_track.h"

namespace tam {

class CTamMusic;
class PlayEngine;

// Notes of the player's part that start this close together are one chord: wait mode waits for
// all of their lanes.
inline constexpr int64_t kChordTicks = 24;
// The music waits this much before the chord's tick, so that what starts with it waits too.
inline constexpr double kWaitBefore = 0.5;

// What the music waits for in wait mode: the player's next notes not yet judged (in mix play
// the player notes), those that start within kChordTicks of the first.
struct WaitChord {
  int64_t start = 0;
  std::vector<uint32_t> events;  // indexes into the human part
  std::array<bool, kLaneCount> lanes{};
};
// The chord the music waits for next in `track` from event `from` on; none after the last note.
std::optional<WaitChord> NextWaitChord(const SongTrack& track, bool mix_mode, uint32_t from);

// The velocities of every part's notes as the song was loaded (a press raises a note's, soft
// accompaniment lowers it as it is sent): a loop plays its notes again as they were written.
using PartVelocities = std::vector<std::vector<uint8_t>>;
PartVelocities SavePartVelocities(const CTamMusic& music);
// Every part goes on from song tick `tick` (the loop's jump): its cursor at its first note from
// there, its meter and lane records cleared, the human part's notes from there unjudged and no
// held note left in its lanes; every note's velocity as `saved` has it.
void RewindParts(CTamMusic& music, int32_t tick, const PartVelocities& saved);

// The transport of one play of our songs besides its normal run: the pause with its one-beat
// count-in (every play), and in a practice play the speed, the loop over bars with each pass's
// accuracy, and the wait mode. It sends its changes to the music engine and changes the song
// object's play state, so it is used under the play lock (PlayState owns one).
class SongPractice {
 public:
  struct Options {
    bool practice = false;     // speed, loop and wait mode are only a practice play's
    int speed_percent = 100;
    bool wait = false;
  };

  SongPractice(CTamMusic& music, PlayEngine& engine) : music_(music), engine_(engine) {}

  // A new play of the loaded song, on `bars`: the speed sent to the engine, no loop, no pause.
  void Start(BarMap bars, const Options& options);

  // Each frame, once the song clock is read and before the keys and parts: ends a count-in that
  // is over (the music goes on), jumps back to the loop's first bar when the clock has reached its
  // end (`song_clock` is read again then), and arms the wait at the next chord. `wall_clock` is
  // the stage's timer in microseconds.
  void Frame(int32_t& song_clock, uint32_t wall_clock);
  // After a press on `lane` was handled: a Hit counts in the loop's pass; a chord whose lanes
  // are all judged lets the music go on.
  void AfterPress(int lane, int hits_before);

  // The clock what the player hears stands at while the music waits (the chord's tick): where the
  // notes are drawn and presses judged. None while the music is not waiting.
  std::optional<int32_t> StandingClock() const;
  // False while paused or counting in: presses do nothing then.
  bool TakesPresses() const { return pause_.Running(); }
  // True for a press on `lane` while the music waits for other lanes: a fault that moves nothing.
  bool IsWrongLane(int lane) const;

  // The player's commands. Practice only, except the pause.
  void StepSpeed(int steps);
  // The loop's first or last bar is the one `clock` lies in.
  void MarkLoopStart(int32_t clock);
  void MarkLoopEnd(int32_t clock);
  void ClearLoop();
  void ChooseOtherLoopEdge();
  // The chosen edge moves `bars` bars (without a loop: a loop of the bar `clock` lies in).
  void StepLoopEdge(int bars, int32_t clock);
  void ToggleWait();
  // Pauses a running play (the music stands, its sounding notes end); on a paused one begins the
  // one-beat count-in, after which the music goes on; during the count-in pauses again.
  void TogglePause(uint32_t wall_clock);

  bool Practising() const { return options_.practice; }
  int SpeedPercent() const { return options_.speed_percent; }
  // The share of the song's tempo the music plays at (1 outside practice).
  double SpeedShare() const { return options_.practice ? options_.speed_percent / 100.0 : 1.0; }
  const BarMap& Bars() const { return bars_; }
  const PracticeLoop& Loop() const { return loop_; }
  // How often the loop has jumped back since the play began (each jump moves it on).
  uint32_t Jumps() const { return jumps_; }
  // The pass under way (its hits so far) and the last one finished, since the loop was set.
  const LoopPass& CurrentPass() const { return current_pass_; }
  const std::optional<LoopPass>& LastPass() const { return last_pass_; }
  bool WaitOn() const { return options_.practice && options_.wait; }
  // True while the music stands at a chord waiting for its lanes.
  bool Waiting() const { return waiting_; }
  // The lanes of the chord waited for that are not judged yet.
  std::array<bool, kLaneCount> WaitLanes() const;
  PauseState Pause() const { return pause_.State(); }
  // The share of the count-in's beat still to come (1 at its start, 0 at its end).
  double CountInLeft(uint32_t wall_clock) const { return pause_.CountInLeft(wall_clock); }
  // The microseconds of the play spent paused or counting in so far.
  uint64_t PausedMicros(uint32_t wall_clock) const { return pause_.PausedMicros(wall_clock); }

 private:
  // The notes of the loop's section in the human part (in mix play its player notes).
  int SectionNotes() const;
  int SectionHits() const;
  void JumpBack(int32_t& song_clock);
  void ArmWait(int32_t song_clock);
  // The wait is dropped (its hold too, unless `keep_standing`): armed again at the next frame.
  void DropWait();
  bool ChordJudged() const;
  void LoopChanged();

  CTamMusic& music_;
  PlayEngine& engine_;
  Options options_;
  BarMap bars_;
  PracticeLoop loop_;
  PartVelocities velocities_;
  std::vector<uint8_t> hit_;  // per event of the human part: its press was a Hit
  LoopPass current_pass_;
  std::optional<LoopPass> last_pass_;
  std::optional<WaitChord> chord_;  // the chord the wait is armed at
  bool waiting_ = false;
  PlayPause pause_;
  uint32_t jumps_ = 0;
};

}  // namespace tam
