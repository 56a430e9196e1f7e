#include "play/play_state.h"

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
  TamLanes(SongTrack& track, PlayContext& context) : track_(track), context_(context) {}
  void LaneDown(int lane) override { tam::LaneDown(track_, lane, context_); }
  void LaneUp(int lane) override { tam::LaneUp(track_, lane, context_); }

 private:
  SongTrack& track_;
  PlayContext& context_;
};

}  // namespace

PlayState::PlayState(CTamMusic& music, PlayEngine& engine, const Edition& edition)
    : music_(music), engine_(engine), hit_threshold_(edition.hit_threshold), random_(std::random_device{}()) {}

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

int32_t PlayState::HeardClockLocked(int32_t engine_clock) const {
  return engine_clock - LatencyTicks(latency_micros_, music_.tempo);
}

PlayContext PlayState::ActionContext() {
  PlayContext context = Context();
  context.action_clock = HeardClockLocked(engine_.SongClock());
  return context;
}

void PlayState::RunFrame(const FrameLock&, const platform::KeyStateTable& keys, const ControllerLaneHolds& holds,
                         uint32_t wall_clock) {
  music_.song_clock = engine_.SongClock();
  view_clock_ = HeardClockLocked(music_.song_clock);
  wall_clock_ = wall_clock;
  PlayContext context = Context();
  // The frame's presses and releases and its miss check are judged where the music is heard.
  context.action_clock = view_clock_;
  if (music_.human_track) {
    TamLanes lanes(*music_.human_track, context);
    PollLaneKeys(*music_.human_track, keys, music_.GetSettings().lane_keys, holds, lane_velocity_, lanes);
  }
  highest_level_ = UpdateParts(context);
}

void PlayState::OnLaneKeyDown(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  if (!game_current_ || !music_.human_track) return;
  if (music_.human_track->key_down[static_cast<size_t>(lane)]) return;  // held already
  PlayContext context = ActionContext();
  LaneDown(*music_.human_track, lane, context);
}

void PlayState::OnLaneKeyUp(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  if (!game_current_ || !music_.human_track) return;
  const auto l = static_cast<size_t>(lane);
  // A lane that a controller key holds stays down.
  if (!music_.human_track->key_down[l] || lane_velocity_[l] != 0) return;
  PlayContext context = ActionContext();
  LaneUp(*music_.human_track, lane, context);
}

void PlayState::OnPadKeyDown(int lane, int velocity) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  lane_velocity_[static_cast<size_t>(lane)] = static_cast<uint8_t>(velocity);
  if (!game_current_ || !music_.human_track) return;
  PlayContext context = ActionContext();
  LaneDown(*music_.human_track, lane, context);
}

void PlayState::OnPadKeyUp(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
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
  lane_velocity_.fill(0);
}

}  // namespace tam
