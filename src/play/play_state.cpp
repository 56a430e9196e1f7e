/*
 * Brings frame polling, key events and controller calls onto one path under one mutex. Each builds
 * a PlayContext carrying the heard clock; presses then go through Press, where the practice
 * transport may drop them or turn them into faults, while releases go straight to LaneUp. RunFrame
 * refreshes the clocks first, then polls the lanes, then advances the parts. The mutex is not
 * recursive, so code already holding a FrameLock must use the overloads that take one.
 */
#include "play/play_state.h"

#include <cmath>
#include <functional>

#include "platform/trace.h"
#include "play/lane_keys.h"
#include "play/lane_play.h"
#include "play/latency.h"
#include "play/play_engine.h"
#include "play/scheduler.h"
#include "shell/edition.h"
#include "song/tam_music.h"

namespace tam {
namespace {

// The keyboard's presses and releases of the human part.
class TamLanes final : public LaneHandlers {
 public:
  // The press arrives as a callback so that polled presses pass the same practice checks as those
  // from events. The track and context are only referenced and must outlive this object.
  TamLanes(SongTrack& track, PlayContext& context, std::function<void(int, PlayContext&)> press)
      : track_(track), context_(context), press_(std::move(press)) {}
  void LaneDown(int lane) override { press_(lane, context_); }
  void LaneUp(int lane) override { tam::LaneUp(track_, lane, context_); }

 private:
  SongTrack& track_;
  PlayContext& context_;
  std::function<void(int, PlayContext&)> press_;
};

}  // namespace

PlayState::PlayState(CTamMusic& music, PlayEngine& engine, const Edition& edition)
    : music_(music),
      engine_(engine),
      hit_threshold_(edition.hit_threshold),
      random_(std::random_device{}()),
      practice_(music, engine) {}

PlayState::FrameLock PlayState::LockFrame() { return FrameLock(mutex_); }

void PlayState::EnterGame() {
  std::lock_guard lock(mutex_);
  game_current_ = true;
}

void PlayState::LeaveGame() {
  std::lock_guard lock(mutex_);
  game_current_ = false;
}

void PlayState::SetMascot(MascotSink* mascot) {
  std::lock_guard lock(mutex_);
  mascot_ = mascot;
}

// Needs the lock held. The lane velocities are copied, so a change to them reaches only contexts
// built afterwards.
PlayContext PlayState::Context() {
  PlayContext context{music_, engine_};
  context.hit_threshold = hit_threshold_;
  context.wall_clock = wall_clock_;
  context.game_current = game_current_;
  context.lane_velocity = lane_velocity_;
  context.mascot = mascot_;
  context.random = &random_;
  return context;
}

void PlayState::SetLatency(int64_t micros) {
  std::lock_guard lock(mutex_);
  latency_micros_ = micros;
}

int32_t PlayState::HeardClock(int32_t engine_clock) {
  std::lock_guard lock(mutex_);
  return HeardClockLocked(engine_clock);
}

// The lock-free half of HeardClock, for callers that hold the mutex already. A standing clock is
// returned as it is, with no latency taken off.
int32_t PlayState::HeardClockLocked(int32_t engine_clock) const {
  if (const std::optional<int32_t> standing = practice_.StandingClock()) return *standing;
  // The latency in music time: at a slower speed the same time holds fewer ticks.
  const auto music_micros = static_cast<int64_t>(std::llround(static_cast<double>(latency_micros_) * practice_.SpeedShare()));
  // With 100 ms of latency at half speed and a tempo of 120, 50000 microseconds remain, which is
  // 77 ticks behind the engine.
  return engine_clock - LatencyTicks(music_micros, music_.tempo);
}

// The caller must have checked that there is a human part, and must hold the lock.
void PlayState::Press(int lane, PlayContext& context) {
  SongTrack& human = *music_.human_track;
  if (!practice_.TakesPresses()) return;
  if (practice_.IsWrongLane(lane)) {
    // Traced only while the lane is up, so a lane already held adds no further lines.
    if (!human.key_down[static_cast<size_t>(lane)]) platform::Trace("Practice: lane %d is not waited for: a fault\n", lane + 1);
    WrongLaneDown(human, lane, context);
    return;
  }
  // Read before the press, so AfterPress can compare it with the count the press leaves behind.
  const int hits = human.hit_count;
  LaneDown(human, lane, context);
  practice_.AfterPress(lane, hits);
}

PlayContext PlayState::ActionContext() {
  PlayContext context = Context();
  context.action_clock = HeardClockLocked(engine_.SongClock());
  return context;
}

void PlayState::RunFrame(const FrameLock&, const platform::KeyStateTable& keys, const ControllerLaneHolds& holds,
                         uint32_t wall_clock) {
  music_.song_clock = engine_.SongClock();
  wall_clock_ = wall_clock;
  // Runs before the heard clock is worked out, because that depends on the practice's standing
  // clock and speed.
  practice_.Frame(music_.song_clock, wall_clock);
  view_clock_ = HeardClockLocked(music_.song_clock);
  PlayContext context = Context();
  // The frame's presses and releases and its miss check are judged where the music is heard.
  context.action_clock = view_clock_;
  if (music_.human_track) {
    TamLanes lanes(*music_.human_track, context, [this](int lane, PlayContext& c) { Press(lane, c); });
    PollLaneKeys(*music_.human_track, keys, music_.GetSettings().lane_keys, holds, lane_velocity_, lanes);
  }
  // Runs without a human part too, and after the polling, so this frame's presses are in place
  // before the parts advance.
  highest_level_ = UpdateParts(context);
}

void PlayState::OnLaneKeyDown(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  if (!game_current_ || !music_.human_track) return;
  // The frame's polling may have pressed the lane already; one key stroke must not count twice.
  if (music_.human_track->key_down[static_cast<size_t>(lane)]) return;  // held already
  PlayContext context = ActionContext();
  Press(lane, context);
}

void PlayState::OnLaneKeyUp(int lane) {
  FrameLock lock = LockFrame();
  OnLaneKeyUp(lock, lane);
}

void PlayState::OnLaneKeyUp(const FrameLock&, int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  if (!game_current_ || !music_.human_track) return;
  const auto l = static_cast<size_t>(lane);
  // A lane that a controller key holds stays down.
  if (!music_.human_track->key_down[l] || lane_velocity_[l] != 0) return;
  // The clock is read at the release itself, not taken from the last frame.
  PlayContext context = ActionContext();
  LaneUp(*music_.human_track, lane, context);
}

void PlayState::OnPadKeyDown(int lane, int velocity) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  // Stored before the game check, so a key pressed outside a game is still known as holding its
  // lane, and before the context is built, so this press carries its own velocity.
  lane_velocity_[static_cast<size_t>(lane)] = static_cast<uint8_t>(velocity);
  if (!game_current_ || !music_.human_track) return;
  PlayContext context = ActionContext();
  Press(lane, context);
}

void PlayState::OnPadKeyUp(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  // Cleared even outside a game, otherwise the lane would still count as held by the controller in
  // the next one.
  lane_velocity_[static_cast<size_t>(lane)] = 0;
  if (!game_current_ || !music_.human_track) return;
  PlayContext context = ActionContext();
  LaneUp(*music_.human_track, lane, context);
}

void PlayState::ClearLaneKeys() {
  std::lock_guard lock(mutex_);
  // Only the current game's: the song object's human part is shared with the other game stages.
  if (game_current_ && music_.human_track) music_.human_track->key_down.fill(0);
}

void PlayState::ClearLaneVelocities() {
  std::lock_guard lock(mutex_);
  // Touches only the controller's holds; the key state of the human part stays as it is.
  lane_velocity_.fill(0);
}

}  // namespace tam
