#include "play/lane_play.h"

#include <algorithm>

#include "play/judgement.h"
#include "play/play_engine.h"
#include "play/timing.h"
#include "song/tam_music.h"

namespace tam {
namespace {

// Every press on a note makes it this much louder for later presses.
constexpr int kPressVelocityStep = 15;
constexpr int kMaxVelocity = 127;

MusicNote NoteOf(const SongEvent& event) {
  MusicNote note;
  note.status = event.status;
  note.note = event.note;
  note.velocity = event.velocity;
  note.start = static_cast<int32_t>(event.start);
  note.length = static_cast<int32_t>(event.length);
  return note;
}

// The end of the hold note that the press on `lane` chose: the lane's hold record is the
// scheduler's, which a latency setting keeps ahead of the heard clock, so that it may hold the
// lane's next hold note already while this one is still heard.
int64_t HeldNoteEnd(const SongTrack& track, int lane) {
  const auto nearest = static_cast<size_t>(track.nearest_event[static_cast<size_t>(lane)]);
  if (nearest >= track.events.size()) return track.hold_end[static_cast<size_t>(lane)];
  const SongEvent& held = track.events[nearest];
  return int64_t{held.start} + held.length;
}

}  // namespace

// The cap at 13 keeps the result in the MIDI range: 1 gives 43, 13 gives 127, and 14 or 15 also
// give 127 instead of 134 or 141.
int ControllerNoteVelocity(int controller_velocity) { return std::min(controller_velocity, 13) * 7 + 36; }

void LaneDown(SongTrack& track, int lane, PlayContext& context) {
  if (!context.game_current || lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  if (track.key_down[l]) return;  // key repeat
  // Set before the empty-track return, so that a key held on a track without events still counts
  // as held and is not taken for a new press.
  track.key_down[l] = 1;
  track.key_down_time[l] = context.wall_clock;
  if (track.events.empty()) return;  // nothing to play, nothing to judge

  CTamMusic& music = context.music;
  const int32_t song_clock = ActionClock(context);
  SongEvent& event = track.events[static_cast<size_t>(FindNearestEvent(track, lane, song_clock))];
  // The raise stays in the track's event and already applies to this press unless a controller
  // velocity replaces it: 100 becomes 115, 120 stops at 127.
  event.velocity = static_cast<uint8_t>(std::min(event.velocity + kPressVelocityStep, kMaxVelocity));
  const int controller = context.lane_velocity[l];
  const int sounding = controller ? ControllerNoteVelocity(controller) : 0;

  SongEvent& slot = track.lane_slots[l];
  if (event.hold) {
    if (event.judged) return;  // a held note sounds and counts once
    slot.note = event.note;
    // The slot keeps its own upper status bits and takes only the channel from the event.
    slot.status = static_cast<uint8_t>((slot.status & 0xF0) | event.Channel());
    slot.length = event.length;
    slot.velocity = static_cast<uint8_t>(controller ? sounding : event.velocity);
    context.engine.SendNoteGate(NoteOf(slot), NoteGate::kOn);
  } else {
    if (controller) event.velocity = static_cast<uint8_t>(sounding);
    context.engine.SendNote(NoteOf(event), NoteTiming::kImmediate);
  }

  if (event.lane_code >= 0 && event.lane_code < kTrackSlots) {
    SongTrack& meter = music.tracks[static_cast<size_t>(event.lane_code)];
    // A press can raise the meter but not lower it. The end time below keeps DecayLevel from
    // dropping the level to 0 before the note is over.
    meter.peak_velocity = static_cast<int16_t>(std::min<int>(std::max<int>(meter.peak_velocity, event.velocity), kMaxVelocity));
    meter.last_note_end = song_clock + static_cast<int32_t>(event.length);
  }

  if (const auto points = TimingPoints(event.start, song_clock, music.tempo)) {
    track.points.Set(*points);
    // LaneUp compares these points with its threshold to decide whether the release is judged too.
    slot.start = static_cast<uint32_t>(*points);
    Judge(track, JudgeMode::kPress, lane, context);
  }
}

void WrongLaneDown(SongTrack& track, int lane, PlayContext& context) {
  if (!context.game_current || lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  if (track.key_down[l]) return;  // key repeat
  track.key_down[l] = 1;
  track.key_down_time[l] = context.wall_clock;
  const int32_t clock = ActionClock(context);
  if (!track.events.empty()) {
    // The player hears the note the lane would have played, and that it was the wrong one.
    MusicNote note = NoteOf(track.events[static_cast<size_t>(FindNearestEvent(track, lane, clock))]);
    if (const int controller = context.lane_velocity[l]) note.velocity = static_cast<uint8_t>(ControllerNoteVelocity(controller));
    context.engine.SendNote(note, NoteTiming::kImmediate);
  }
  track.points.Set(0);
  const JudgeRules rules{context.hit_threshold, kCleanHitPoints, false};
  JudgeAction(track, JudgeMode::kPress, lane, clock, false, rules, context);
}

void LaneUp(SongTrack& track, int lane, PlayContext& context) {
  if (lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  track.key_down[l] = 0;
  track.key_up_time[l] = context.wall_clock;
  SongEvent& slot = track.lane_slots[l];
  if (slot.velocity == 0) return;  // no held note sounds on this lane
  slot.velocity = 0;
  context.engine.SendNoteGate(NoteOf(slot), NoteGate::kOff);
  if (const auto points = HoldReleasePoints(track, lane, HeldNoteEnd(track, lane), ActionClock(context), context.music.tempo)) {
    track.points.Set(*points);
    Judge(track, JudgeMode::kRelease, lane, context);
  }
}

}  // namespace tam
