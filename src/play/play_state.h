#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <random>

#include "device/pad_receiver.h"
#include "play/play_context.h"
#include "play/song_practice.h"

namespace tam {

class CTamMusic;
class ControllerLaneHolds;
class MascotSink;
class PlayEngine;
struct Edition;

namespace platform {
class KeyStateTable;
}

// The play of one of our songs as the game stage and the controller thread share it. One mutex
// keeps them apart: the stage holds it from reading the song clock to the end of its drawing,
// every controller call takes it for the call. Everything else that writes the song object's play
// fields while a game runs (tempo reports, the stage's command keys) does so under the lock too.
class PlayState final : public PadReceiver {
 public:
  // The lock held: proof for the operations that need it.
  class FrameLock {
   public:
    FrameLock(FrameLock&&) = default;
    FrameLock& operator=(FrameLock&&) = default;

   private:
    friend class PlayState;
    explicit FrameLock(std::mutex& mutex) : lock_(mutex) {}
    std::unique_lock<std::mutex> lock_;
  };

  PlayState(CTamMusic& music, PlayEngine& engine, const Edition& edition);
  PlayState(const PlayState&) = delete;
  PlayState& operator=(const PlayState&) = delete;

  // Takes the play lock (blocks while a controller call runs).
  [[nodiscard]] FrameLock LockFrame();

  // The game stage became current: presses count from now on. Takes the lock.
  void EnterGame();
  // The game stage is leaving: presses are ignored from now on. Takes the lock.
  void LeaveGame();
  // Who hears the judgements (the game screen's mascot); nullptr: nobody. Takes the lock.
  void SetMascot(MascotSink* mascot);

  // The play steps of one frame: the song clock read once from the engine, the transport's step
  // (a count-in ending, a practice loop's jump, the wait), the lane keys and the game
  // controllers' lanes polled (presses and releases judged against the heard clock of that
  // moment), every part advanced. `wall_clock` is the stage's timer (microseconds) of this frame.
  // Presses count only between EnterGame and LeaveGame, and not while the play is paused.
  void RunFrame(const FrameLock& lock, const platform::KeyStateTable& keys, const ControllerLaneHolds& holds,
                uint32_t wall_clock);
  // The play's transport: pause, and in a practice play speed, loop and wait (see SongPractice).
  SongPractice& Practice(const FrameLock&) { return practice_; }
  const SongPractice& Practice(const FrameLock&) const { return practice_; }
  // Judgement and the view run `micros` behind the engine's song clock: the device's output
  // latency and the player's latency setting (what the player hears is that much older).
  void SetLatency(int64_t micros);
  // The song clock of what the player hears while the engine's song clock reads `engine_clock`
  // (the latency at the speed the music plays; while the music waits at a chord, the chord's
  // tick). Takes the lock.
  int32_t HeardClock(int32_t engine_clock);
  // The heard song clock of the last frame: where the notes are drawn.
  int32_t ViewClock(const FrameLock&) const { return view_clock_; }
  // The highest meter level of all parts in the last frame (0..127).
  int16_t HighestLevel(const FrameLock&) const { return highest_level_; }
  // The controller key holding each lane (0: none).
  const std::array<uint8_t, kLaneCount>& LaneVelocities(const FrameLock&) const { return lane_velocity_; }

  // Main thread, as soon as a lane key's or a game controller's event is read (between frames
  // too): the key or control of `lane` went down. A press while the lane is free, judged at the heard song clock read now, as the
  // frame's polling would judge it at the frame's clock. Takes the lock.
  void OnLaneKeyDown(int lane);
  // Main thread: the player let go of `lane` (its key or a game controller's control, and nothing
  // else of the player's holds it); a release while no music-keyboard key holds it.
  void OnLaneKeyUp(int lane);
  // The same with the lock held (the frame lets go of a lane).
  void OnLaneKeyUp(const FrameLock& lock, int lane);

  // Controller thread: a device key of `velocity` (1..15) pressed on `lane`; played and judged
  // while the game is current, at the song clock read at the call.
  void OnPadKeyDown(int lane, int velocity) override;
  // Controller thread: the device key of `lane` released, judged at the song clock of the call.
  void OnPadKeyUp(int lane) override;
  // Controller thread: the special key frees every lane of the human part while the game is current.
  void ClearLaneKeys() override;
  // The controller enters direct mode: no device key holds a lane.
  void ClearLaneVelocities() override;

 private:
  PlayContext Context();
  // The context of a press or release happening now: its song clock read from the engine.
  PlayContext ActionContext();
  // A press of `lane` on the human part in `context`: nothing while paused, a fault that moves
  // nothing on a lane the waiting music does not wait for, else the lane's press; the transport
  // hears it.
  void Press(int lane, PlayContext& context);
  int32_t HeardClockLocked(int32_t engine_clock) const;

  std::mutex mutex_;
  CTamMusic& music_;
  PlayEngine& engine_;
  const int hit_threshold_;
  bool game_current_ = false;
  uint32_t wall_clock_ = 0;
  int64_t latency_micros_ = 0;
  int32_t view_clock_ = 0;
  int16_t highest_level_ = 0;
  std::array<uint8_t, kLaneCount> lane_velocity_{};
  MascotSink* mascot_ = nullptr;
  std::minstd_rand random_;
  SongPractice practice_;
};

}  // namespace tam
