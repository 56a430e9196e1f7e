/*
 * Works out where note sprites go for a given song clock, without changing the track. Notes still
 * ahead come from the events at and after the scheduler's cursor; those already reached come from
 * the per-lane hold and tail records that AdvanceTrack left. Each function clears the list it is
 * given, so using one list for both would lose the first result.
 */
#include "play/scroll.h"

#include <algorithm>

namespace tam {
namespace {

// Takes the rectangle by value, so the layout's own area stays as it was.
ClipRect WithBottom(ClipRect clip, int bottom) {
  clip.bottom = bottom;
  return clip;
}

}  // namespace

void LayOutComingNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites) {
  sprites.clear();
  for (size_t i = track.cursor; i < track.events.size(); ++i) {
    const SongEvent& event = track.events[i];
    const uint32_t d = ScrollDistance(event.start, song_clock, speed);
    // Events are taken in start order, so the first one beyond the visible distance ends the
    // search.
    if (d > layout.max_distance) break;
    NoteSprite sprite;
    sprite.lane = event.lane;
    sprite.lane_code = event.lane_code;
    sprite.x = LaneX(event.lane);
    if (event.hold) {
      // The far end is capped at the field's depth, so a long hold stops at the upper edge: with
      // line_y 400 and max_distance 350, an end 500 away is drawn from y 50.
      const uint32_t e = std::min(ScrollDistance(event.start + event.length, song_clock, speed), layout.max_distance);
      sprite.kind = NoteSprite::Kind::kHoldBody;
      sprite.y = layout.line_y - static_cast<int>(e);
      // The body never reaches below its head, nor below the hidden edge while that is nearer.
      sprite.clip = static_cast<uint32_t>(track.hidden_distance) > d
                        ? layout.hidden_area
                        : WithBottom(layout.area, layout.line_y - static_cast<int>(d));
    } else {
      sprite.kind = NoteSprite::Kind::kNote;
      sprite.y = layout.note_base_y - static_cast<int>(d);
      // Any nonzero hidden distance clips a plain note to the hidden area, whereas a hold body
      // also compares that distance with its head.
      sprite.clip = track.hidden_distance ? layout.hidden_area : layout.area;
    }
    sprites.push_back(sprite);
  }
}

void LayOutPassedNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites) {
  sprites.clear();
  // Cuts sprites off at the line, so a hold being played seems to run into it and shrink.
  const ClipRect to_line = WithBottom(layout.area, layout.line_y);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const size_t l = static_cast<size_t>(lane);
    if (track.hold_end[l] > song_clock) {
      // The speed divides here and must not be 0. A hold ending at 1200, seen at clock 1000 with
      // speed 4, still reaches 50 above the line.
      const int32_t e = std::min<int32_t>((track.hold_end[l] - song_clock) / speed,
                                          static_cast<int32_t>(layout.max_distance));
      sprites.push_back({NoteSprite::Kind::kHoldBody, lane, track.hold_lane_code[l], LaneX(lane),
                         layout.line_y - e, track.hidden_distance ? layout.hidden_area : to_line});
    }
    if (!track.hidden_distance && track.tail_end[l] > song_clock) {
      // Falls to 0 as the clock nears tail_end, moving the sprite down to line_y; with 20 ticks
      // left at speed 4 it is 5, with 3 left it is 0.
      const int32_t d = (track.tail_end[l] - song_clock) / speed;
      sprites.push_back({NoteSprite::Kind::kNote, lane, track.tail_lane_code[l], LaneX(lane), layout.line_y - d, to_line});
    }
  }
}

}  // namespace tam
