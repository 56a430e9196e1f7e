#include "play/scroll.h"

#include <algorithm>
#include <array>

#include "play/scheduler.h"

namespace tam {
namespace {

// A hold note whose head has reached the line, held until `end`: its body from its end (capped at
// the field) down to the line, or to the hidden edge.
NoteSprite HeldBody(const SongTrack& track, int lane, int lane_code, int32_t end, int32_t song_clock, int speed,
                    const NoteFieldLayout& layout) {
  return HoldBodySprite(lane, lane_code, (end - song_clock) / speed, layout,
                        track.hidden_distance ? layout.hidden_area : ClipWithBottom(layout.area, layout.line_y));
}

// A plain note that reached the line, sinking below it until `tail_end`.
NoteSprite SinkingNote(int lane, int lane_code, int32_t tail_end, int32_t song_clock, int speed,
                       const NoteFieldLayout& layout) {
  const int32_t d = (tail_end - song_clock) / speed;
  return {NoteSprite::Kind::kNote, lane, lane_code, LaneX(lane), layout.line_y - d,
          ClipWithBottom(layout.area, layout.line_y)};
}

}  // namespace

namespace {

// The first event `song_clock` has not reached: the scheduler's cursor, or before it the notes the
// scheduler has sent that this clock has not reached yet (it runs behind the engine's).
size_t FirstComingNote(const SongTrack& track, int32_t song_clock) {
  size_t first = std::min<size_t>(track.cursor, track.events.size());
  while (first > 0 && int64_t{track.events[first - 1].start} > song_clock) --first;
  return first;
}

}  // namespace

void LayOutComingNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites) {
  sprites.clear();
  for (size_t i = FirstComingNote(track, song_clock); i < track.events.size(); ++i) {
    const SongEvent& event = track.events[i];
    if (int64_t{event.start} <= song_clock) {
      // Reached by this clock but not by the scheduler yet (the heard clock runs ahead of the
      // engine's with a negative latency): drawn as its lane record will draw it.
      if (event.hold && int64_t{event.start} + event.length > song_clock) {
        sprites.push_back(HeldBody(track, event.lane, event.lane_code, static_cast<int32_t>(event.start + event.length),
                                   song_clock, speed, layout));
      }
      const int32_t tail_end = static_cast<int32_t>(event.start) + kTailSpeedSteps * speed;
      if (!event.hold && !track.hidden_distance && tail_end > song_clock)
        sprites.push_back(SinkingNote(event.lane, event.lane_code, tail_end, song_clock, speed, layout));
      continue;
    }
    const uint32_t d = ScrollDistance(event.start, song_clock, speed);
    if (d > layout.max_distance) break;
    if (event.hold) {
      // The body never reaches below its head, nor below the hidden edge while that is nearer.
      sprites.push_back(HoldBodySprite(event.lane, event.lane_code,
                                       ScrollDistance(event.start + event.length, song_clock, speed), layout,
                                       static_cast<uint32_t>(track.hidden_distance) > d
                                           ? layout.hidden_area
                                           : ClipWithBottom(layout.area, layout.line_y - static_cast<int>(d))));
      continue;
    }
    sprites.push_back({NoteSprite::Kind::kNote, event.lane, event.lane_code, LaneX(event.lane),
                       layout.note_base_y - static_cast<int>(d), track.hidden_distance ? layout.hidden_area : layout.area});
  }
}

void LayOutPassedNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites) {
  sprites.clear();
  // A lane record the scheduler wrote for a note the clock has not reached (the heard clock runs
  // behind the engine's with a positive latency) is not drawn: that note is still on its way down
  // (the coming walk draws it), and the lane's note before it, overwritten in the record, is
  // looked up among the events instead.
  const size_t first = FirstComingNote(track, song_clock);
  const size_t scheduled = std::min<size_t>(track.cursor, track.events.size());
  std::array<bool, kLaneCount> hold_ahead{}, tail_ahead{};
  bool any_ahead = false;
  for (size_t i = first; i < scheduled; ++i) {
    const SongEvent& e = track.events[i];
    if (e.lane < 0 || e.lane >= kLaneCount) continue;
    (e.hold ? hold_ahead : tail_ahead)[static_cast<size_t>(e.lane)] = true;
    any_ahead = true;
  }
  std::array<int32_t, kLaneCount> hold_end = track.hold_end, tail_end = track.tail_end;
  std::array<int16_t, kLaneCount> hold_code = track.hold_lane_code, tail_code = track.tail_lane_code;
  if (any_ahead) {
    for (size_t l = 0; l < kLaneCount; ++l) {
      if (hold_ahead[l]) hold_end[l] = kLongAgo;
      if (tail_ahead[l]) tail_end[l] = kLongAgo;
    }
    // From the newest reached note back: the last hold of each such lane, and its last plain
    // note while one may still be sinking.
    const int32_t sinking_since = song_clock - kTailSpeedSteps * speed;
    for (size_t i = first; i-- > 0;) {
      const SongEvent& e = track.events[i];
      const bool plain_window_over = int64_t{e.start} <= sinking_since;
      if (plain_window_over) tail_ahead.fill(false);
      if (std::none_of(hold_ahead.begin(), hold_ahead.end(), [](bool b) { return b; }) &&
          std::none_of(tail_ahead.begin(), tail_ahead.end(), [](bool b) { return b; }))
        break;
      if (e.lane < 0 || e.lane >= kLaneCount) continue;
      const size_t l = static_cast<size_t>(e.lane);
      if (e.hold && hold_ahead[l]) {
        hold_ahead[l] = false;
        hold_end[l] = static_cast<int32_t>(e.start + e.length);
        hold_code[l] = e.lane_code;
      } else if (!e.hold && tail_ahead[l]) {
        tail_ahead[l] = false;
        tail_end[l] = static_cast<int32_t>(e.start) + kTailSpeedSteps * speed;
        tail_code[l] = e.lane_code;
      }
    }
  }
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const size_t l = static_cast<size_t>(lane);
    if (hold_end[l] > song_clock)
      sprites.push_back(HeldBody(track, lane, hold_code[l], hold_end[l], song_clock, speed, layout));
    if (!track.hidden_distance && tail_end[l] > song_clock)
      sprites.push_back(SinkingNote(lane, tail_code[l], tail_end[l], song_clock, speed, layout));
  }
}

}  // namespace tam
