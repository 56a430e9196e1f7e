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

}  // namespace

int BmxLane(int channel) {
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

uint32_t CountBmxLaneEvents(const KeySoundLibrary& library) {
  uint32_t count = 0;
  for (int i = 0; i < library.EventCount(); ++i)
    if (BmxLane(library.EventChannel(i)) >= 0) ++count;
  return count;
}

void BmxLaneDown(SongTrack& track, int lane, BmxPlayContext& context) {
  PlayContext& play = context.play;
  if (!play.game_current || lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  if (track.key_down[l]) return;  // key repeat
  track.key_down[l] = 1;
  track.key_down_time[l] = play.wall_clock;

  const KeySoundLibrary& library = context.library;
  const int count = library.EventCount();
  const int32_t clock = ActionClock(play);
  const int32_t from = SearchPositionAt(context.cursor, count, clock, [&](int32_t i) { return library.EventTime(i); });
  int next = -1;
  for (int i = from; i < count; ++i) {
    if (BmxLane(library.EventChannel(i)) == lane) {
      next = i;
      break;
    }
  }
  int previous = -1;
  for (int i = std::min(from, count) - 1; i >= 0; --i) {
    if (BmxLane(library.EventChannel(i)) == lane) {
      previous = i;
      break;
    }
  }
  track.next_in_lane = next;
  track.previous_in_lane = previous;
  if (next < 0 && previous < 0) return;  // a lane without notes
  int chosen = next < 0 ? previous : next;
  if (next >= 0 && previous >= 0) {
    const int64_t behind = int64_t{clock} - library.EventTime(previous);
    const int64_t ahead = int64_t{library.EventTime(next)} - clock;
    chosen = behind < ahead ? previous : next;
  }
  track.nearest_event[l] = chosen;
  if (context.play_key_sound) context.play_key_sound(library.EventValue(chosen));

  if (const auto points = TimingPoints(library.EventTime(chosen), clock, play.music.tempo)) {
    track.points.Set(*points);
    JudgeBmx(track, chosen, lane, context);
  }
}

void BmxLaneUp(SongTrack& track, int lane, BmxPlayContext& context) {
  if (lane < 0 || lane >= kLaneCount) return;
  const size_t l = static_cast<size_t>(lane);
  track.key_down[l] = 0;
  track.key_up_time[l] = context.play.wall_clock;
}

void JudgeBmx(SongTrack& track, int event, int lane, BmxPlayContext& context) {
  const bool already_hit = context.library.EventJudged(event) != 0;
  const JudgementKind kind = JudgeAction(track, JudgeMode::kPress, lane, ActionClock(context.play), already_hit,
                                         kBmxRules, context.play);
  // A Fault leaves the event to be hit still.
  if (!already_hit && (kind == JudgementKind::kHit || kind == JudgementKind::kGood)) context.library.MarkEvent(event);
}

int32_t CheckBmxMisses(SongTrack& track, KeySoundLibrary& library, int32_t from, int32_t clock) {
  int32_t i = std::max(from, 0);
  for (; i < library.EventCount() && MissedAt(library.EventTime(i), clock); ++i) {
    if (BmxLane(library.EventChannel(i)) < 0 || library.EventJudged(i)) continue;
    library.MarkEvent(i);
    CountMiss(track, clock);
  }
  return i;
}

int32_t AdvanceBmxEvents(const KeySoundLibrary& library, int32_t cursor, int32_t clock,
                         const std::function<void(int index)>& reached) {
  const int count = library.EventCount();
  while (cursor < count && library.EventTime(cursor) <= clock) reached(cursor++);
  return cursor;
}

void LayOutBmxNotes(const KeySoundLibrary& library, int32_t cursor, int32_t clock, int speed, bool hidden,
                    std::vector<NoteSprite>& sprites) {
  sprites.clear();
  const NoteFieldLayout& field = kGameFieldLayout;
  const int64_t step = speed > 0 ? speed : 1;
  for (int i = std::max(cursor, 0); i < library.EventCount(); ++i) {
    const int64_t d = (int64_t{library.EventTime(i)} - clock) / step;
    if (d > static_cast<int64_t>(field.max_distance)) break;
    if (hidden && d < kBmxHiddenDistance) continue;
    const int lane = BmxLane(library.EventChannel(i));
    if (lane < 0) continue;
    NoteSprite sprite;
    sprite.lane = lane;
    sprite.lane_code = lane;
    sprite.x = LaneX(lane);
    sprite.y = field.note_base_y - static_cast<int>(d);
    sprite.clip = field.area;
    sprites.push_back(sprite);
  }
}

}  // namespace tam
