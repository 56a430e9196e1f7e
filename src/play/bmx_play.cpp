#include "play/bmx_play.h"

#include <algorithm>

#include "play/judgement.h"
#include "play/timing.h"
#include "song/bms/key_sound_library.h"
#include "song/tam_music.h"

namespace tam {
namespace {

// A Hit on a chart needs more than 12 points whatever the edition, and only 15 is clean; a
// second press on a hit event shows as the last judgement.
constexpr JudgeRules kBmxRules{12, kMaxPoints, true};
// Two events as far from a press to a nanosecond are a tie (the moments are computed, not
// counted): it goes to the next one.
constexpr double kTieMicros = 0.001;

}  // namespace

int BmxLane(int channel, bms::ChartKeys keys) {
  if (keys == bms::ChartKeys::kSeven) {
    switch (channel) {
      case 11: return 0;
      case 16: return 1;
      case 13: return 2;
      case 15: return 3;
      case 14: return 4;
      case bms::kKey6Channel: return 5;
      case bms::kKey7Channel: return 6;
      default: return -1;  // the turntable among them: the game plays it
    }
  }
  switch (channel) {
    case 11: return 1;
    case 12: return 0;
    case 13: return 3;
    case 14: return 5;
    case 15: return 4;
    case 16: return 2;
    default: return -1;
  }
}

int BmxEventLane(const KeySoundLibrary& library, int index) { return BmxLane(library.EventChannel(index), library.Keys()); }

bool PlaysAutoScratch(const KeySoundLibrary& library) { return library.Keys() == bms::ChartKeys::kSeven; }

bool IsAutoScratch(const KeySoundLibrary& library, int index) {
  return PlaysAutoScratch(library) && library.EventChannel(index) == bms::kScratchChannel;
}

bool IsLongNote(const KeySoundLibrary& library, int index) {
  return library.EventEndTime(index) > library.EventTime(index);
}

int32_t BmxChartEnd(const KeySoundLibrary& library) {
  const int count = library.EventCount();
  int32_t end = count > 0 ? library.EventTime(count - 1) : 0;
  for (int i = 0; i < count; ++i) end = std::max(end, library.EventEndTime(i));
  return end;
}

ChartNoteCounts CountBmxNotes(const KeySoundLibrary& library) {
  ChartNoteCounts counts;
  for (int i = 0; i < library.EventCount(); ++i) {
    if (BmxEventLane(library, i) < 0) continue;
    ++counts.notes;
    if (!IsLongNote(library, i)) continue;
    ++counts.long_notes;
    counts.hold_bonus += static_cast<uint32_t>(library.EventEndTime(i) - library.EventTime(i)) / kHoldBonusTicks;
  }
  return counts;
}

namespace {

// A press that chose `event` holds it when it is a long note not hit before (the lane slot keeps
// its length, for the release's bonus); any other press holds nothing.
void HoldBmxLongNote(SongTrack& track, int lane, const KeySoundLibrary& library, int event) {
  SongEvent& slot = track.lane_slots[static_cast<size_t>(lane)];
  slot.velocity = 0;
  if (!IsLongNote(library, event) || library.EventJudged(event)) return;
  slot.length = static_cast<uint32_t>(library.EventEndTime(event) - library.EventTime(event));
  slot.velocity = 1;  // held (key sounds have no gate: nothing else sounds)
}

// The release of a lane that holds a long note: judged as a song's hold release, against the end
// of the long note the press chose.
void ReleaseBmxLongNote(SongTrack& track, int lane, BmxPlayContext& context) {
  const size_t l = static_cast<size_t>(lane);
  SongEvent& slot = track.lane_slots[l];
  if (slot.velocity == 0) return;
  slot.velocity = 0;
  if (!ReleaseIsJudged(track, lane)) return;
  // Timed as a press is: the time off the end, at the chart's exact tempo there.
  const int64_t end = context.library.EventEndTime(track.nearest_event[l]);
  if (const auto points = BmxTimingPointsAt(context.library, end, BmxActionMicros(context))) {
    track.points.Set(*points);
    JudgeAction(track, JudgeMode::kRelease, lane, ActionClock(context.play), false, kBmxRules, context.play);
  }
}

}  // namespace

void BmxLaneDown(SongTrack& track, int lane, BmxPlayContext& context) {
  PlayContext& play = context.play;
  if (!play.game_current || lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  if (track.key_down[l]) return;  // key repeat
  track.key_down[l] = 1;
  track.key_down_time[l] = play.wall_clock;

  const KeySoundLibrary& library = context.library;
  const int count = library.EventCount();
  const double action_micros = BmxActionMicros(context);
  const int32_t from = SearchPositionAt(context.cursor, count, ActionClock(play), [&](int32_t i) { return library.EventTime(i); });
  int next = -1;
  for (int i = from; i < count; ++i) {
    if (BmxEventLane(library, i) == lane) {
      next = i;
      break;
    }
  }
  int previous = -1;
  for (int i = std::min(from, count) - 1; i >= 0; --i) {
    if (BmxEventLane(library, i) == lane) {
      previous = i;
      break;
    }
  }
  track.next_in_lane = next;
  track.previous_in_lane = previous;
  if (next < 0 && previous < 0) return;  // a lane without notes
  int chosen = next < 0 ? previous : next;
  if (next >= 0 && previous >= 0) {
    const double behind = action_micros - BmxEventMicros(library, previous);
    const double ahead = BmxEventMicros(library, next) - action_micros;
    chosen = behind + kTieMicros < ahead ? previous : next;
  }
  track.nearest_event[l] = chosen;
  if (context.play_key_sound) context.play_key_sound(library.EventValue(chosen));
  HoldBmxLongNote(track, lane, library, chosen);

  if (const auto points = BmxTimingPoints(library, chosen, action_micros)) {
    track.points.Set(*points);
    track.lane_slots[l].start = static_cast<uint32_t>(*points);  // what a release looks at
    JudgeBmx(track, chosen, lane, context);
  }
}

double BmxEventMicros(const KeySoundLibrary& library, int index) {
  return library.Tempos().MicrosAt(library.EventTime(index));
}

double BmxActionMicros(const BmxPlayContext& context) {
  if (context.action_micros) return *context.action_micros;
  return context.library.Tempos().MicrosAt(ActionClock(context.play));
}

std::optional<int> BmxTimingPointsAt(const KeySoundLibrary& library, int64_t tick, double action_micros) {
  const auto at = static_cast<double>(tick);
  return TimingPointsOfMicros(action_micros - library.Tempos().MicrosAt(at), library.Tempos().BpmAt(at));
}

std::optional<int> BmxTimingPoints(const KeySoundLibrary& library, int index, double action_micros) {
  return BmxTimingPointsAt(library, library.EventTime(index), action_micros);
}

void BmxLaneUp(SongTrack& track, int lane, BmxPlayContext& context) {
  if (lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  track.key_down[l] = 0;
  track.key_up_time[l] = context.play.wall_clock;
  ReleaseBmxLongNote(track, lane, context);
}

void JudgeBmx(SongTrack& track, int event, int lane, BmxPlayContext& context) {
  const bool already_hit = context.library.EventJudged(event) != 0;
  // JudgeAction sets the points to -4 itself when already_hit is true, so the timing points stored
  // by the press do not count then.
  const JudgementKind kind = JudgeAction(track, JudgeMode::kPress, lane, ActionClock(context.play), already_hit,
                                         kBmxRules, context.play);
  // A Fault leaves the event to be hit still.
  if (!already_hit && (kind == JudgementKind::kHit || kind == JudgementKind::kGood)) context.library.MarkEvent(event);
}

int32_t CheckBmxMisses(SongTrack& track, KeySoundLibrary& library, int32_t from, int32_t clock) {
  int32_t i = std::max(from, 0);
  for (; i < library.EventCount() && MissedAt(library.EventTime(i), clock); ++i) {
    if (BmxEventLane(library, i) < 0 || library.EventJudged(i)) continue;
    library.MarkEvent(i);
    CountMiss(track, clock);
  }
  return i;
}

// The cursor is passed by value, so the caller has to store the result or the same events are
// reached again. With times 0, 10, 10, 20, cursor 0 and clock 10, it calls reached for 0, 1 and 2
// and answers 3.
int32_t AdvanceBmxEvents(const KeySoundLibrary& library, int32_t cursor, int32_t clock,
                         const std::function<void(int index)>& reached) {
  const int count = library.EventCount();
  while (cursor < count && library.EventTime(cursor) <= clock) reached(cursor++);
  return cursor;
}

namespace {

// Rows of a note sprite: a long note's tail lies on its body's top.
constexpr int kNoteHeight = 5;

bool Hidden(bool hidden, int64_t distance) { return hidden && distance < kBmxHiddenDistance; }

NoteSprite BmxNote(int lane, int y) {
  return {NoteSprite::Kind::kNote, lane, lane, LaneX(lane), y, kBmxFieldLayout.area};
}

// The tail of a long note whose end is `e` pixels from the line.
NoteSprite BmxTail(int lane, int64_t e) { return BmxNote(lane, kBmxFieldLayout.line_y - static_cast<int>(e) - kNoteHeight); }

// A coming long note at distance `d` whose end is `e` pixels away: its body down to its head (and
// never below the hidden edge while hidden), the head and, within the field, the tail.
void AddBmxLongNote(int lane, int64_t d, int64_t e, bool hidden, std::vector<NoteSprite>& sprites) {
  const NoteFieldLayout& field = kBmxFieldLayout;
  // A head the clock has passed before the walk reached it (a negative latency) ends the body at
  // the line.
  int bottom = field.line_y - static_cast<int>(std::max<int64_t>(d, 0));
  if (hidden) bottom = std::min(bottom, field.hidden_area.bottom);
  sprites.push_back(HoldBodySprite(lane, lane, e, field, ClipWithBottom(field.area, bottom)));
  if (!Hidden(hidden, d)) sprites.push_back(BmxNote(lane, field.note_base_y - static_cast<int>(d)));
  if (e <= static_cast<int64_t>(field.max_distance) && !Hidden(hidden, e)) sprites.push_back(BmxTail(lane, e));
}

}  // namespace

void LayOutBmxNotes(const KeySoundLibrary& library, int32_t cursor, int32_t clock, int speed, bool hidden,
                    std::vector<NoteSprite>& sprites) {
  sprites.clear();
  const NoteFieldLayout& field = kBmxFieldLayout;
  const int64_t step = speed > 0 ? speed : 1;
  for (int i = std::max(cursor, 0); i < library.EventCount(); ++i) {
    const int64_t d = (int64_t{library.EventTime(i)} - clock) / step;
    if (d > static_cast<int64_t>(field.max_distance)) break;
    const int lane = BmxEventLane(library, i);
    if (lane < 0) continue;
    if (IsLongNote(library, i)) {
      AddBmxLongNote(lane, d, (int64_t{library.EventEndTime(i)} - clock) / step, hidden, sprites);
      continue;
    }
    if (Hidden(hidden, d)) continue;
    sprites.push_back(BmxNote(lane, field.note_base_y - static_cast<int>(d)));
  }
}

void RecordBmxHold(SongTrack& track, const KeySoundLibrary& library, int index) {
  const int lane = BmxEventLane(library, index);
  if (lane < 0 || !IsLongNote(library, index)) return;
  track.hold_end[static_cast<size_t>(lane)] = library.EventEndTime(index);
  track.hold_lane_code[static_cast<size_t>(lane)] = static_cast<int16_t>(lane);
}

void LayOutHeldBmxNotes(const SongTrack& track, int32_t clock, int speed, std::vector<NoteSprite>& sprites) {
  const int step = speed > 0 ? speed : 1;
  LayOutPassedNotes(track, clock, step, kBmxFieldLayout, sprites);
  const bool hidden = track.hidden_distance != 0;
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const int64_t end = track.hold_end[static_cast<size_t>(lane)];
    if (end <= clock) continue;
    const int64_t e = (end - clock) / step;
    if (e <= static_cast<int64_t>(kBmxFieldLayout.max_distance) && !Hidden(hidden, e)) sprites.push_back(BmxTail(lane, e));
  }
}

}  // namespace tam
