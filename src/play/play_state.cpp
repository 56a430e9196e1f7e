#include "play/play_state.h"

#include "play/lane_keys.h"
#include "play/lane_play.h"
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

void PlayState::RunFrame(const FrameLock&, const platform::KeyStateTable& keys, uint32_t wall_clock) {
  music_.song_clock = engine_.SongClock();
  wall_clock_ = wall_clock;
  PlayContext context = Context();
  if (music_.human_track) {
    TamLanes lanes(*music_.human_track, context);
    PollLaneKeys(*music_.human_track, keys, music_.GetSettings().lane_keys, lane_velocity_, lanes);
  }
  highest_level_ = UpdateParts(context);
}

void PlayState::OnPadKeyDown(int lane, int velocity) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  lane_velocity_[static_cast<size_t>(lane)] = static_cast<uint8_t>(velocity);
  if (!game_current_ || !music_.human_track) return;
  PlayContext context = Context();
  LaneDown(*music_.human_track, lane, context);
}

void PlayState::OnPadKeyUp(int lane) {
  if (lane < 0 || lane >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  lane_velocity_[static_cast<size_t>(lane)] = 0;
  if (!game_current_ || !music_.human_track) return;
  PlayContext context = Context();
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
