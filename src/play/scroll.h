#pragma once
#include <cstdint>
#include <vector>

#include "platform/surface.h"
#include "song/song_track.h"

namespace tam {

// The hidden distance a player can switch on: notes vanish this many pixels above the line.
inline constexpr int16_t kHiddenDistance = 100;

// The distance in pixels from the judgement line of something due at `time` (ticks):
// (time - song clock) / speed in unsigned arithmetic, so anything already past is far away.
inline uint32_t ScrollDistance(uint32_t time, int32_t song_clock, int speed) {
  return (time - static_cast<uint32_t>(song_clock)) / static_cast<uint32_t>(speed);
}

// Clip rectangles of the note field are the drawing layer's rectangles.
using ClipRect = platform::Rect;

// Where a note field lies on its screen. Lane l's notes are at x = 222 + 27 x l.
struct NoteFieldLayout {
  uint32_t max_distance;  // notes farther from the line are not drawn yet
  int note_base_y;        // a plain note at distance d is drawn at this - d
  int line_y;             // a hold body whose end is at distance e starts at this - e
  ClipRect area;          // the note area
  ClipRect hidden_area;   // the note area while the hidden distance is on
};
inline constexpr NoteFieldLayout kGameFieldLayout{400, 430, 436, {0, 35, 640, 428}, {0, 35, 640, 328}};
inline constexpr NoteFieldLayout kSkinFieldLayout{438, 432, 438, {0, 0, 640, 438}, {0, 0, 640, 328}};

// The ticks a note takes to fall the whole field of `layout` at `speed` (ticks a pixel).
inline constexpr int64_t FallTicks(const NoteFieldLayout& layout, int speed) {
  return int64_t{layout.max_distance} * (speed > 0 ? speed : 1);
}

// The x of lane `lane`'s note sprites.
inline constexpr int LaneX(int lane) { return 222 + 27 * lane; }

// One sprite of the note field: a plain note or a hold body, in the colour of `lane_code`,
// with its top-left corner at (x, y), clipped to `clip`.
struct NoteSprite {
  enum class Kind { kNote, kHoldBody };
  Kind kind = Kind::kNote;
  int lane = 0;
  int lane_code = 0;
  int x = 0;
  int y = 0;
  ClipRect clip;
  bool operator==(const NoteSprite&) const = default;
};

// `clip` with its lower edge at `bottom`.
inline ClipRect ClipWithBottom(ClipRect clip, int bottom) {
  clip.bottom = bottom;
  return clip;
}
// The hold body of a note in `lane` whose end is `end_distance` pixels from the line: from there
// (capped at the field) down, in `clip` (which ends it at its head or at the line).
inline NoteSprite HoldBodySprite(int lane, int lane_code, int64_t end_distance, const NoteFieldLayout& layout,
                                 ClipRect clip) {
  const int64_t e = end_distance < int64_t{layout.max_distance} ? end_distance : int64_t{layout.max_distance};
  return {NoteSprite::Kind::kHoldBody, lane, lane_code, LaneX(lane), layout.line_y - static_cast<int>(e), clip};
}

// The sprites of the part's coming notes, from the first one `song_clock` has not reached (the
// cursor, or a note before it that the scheduler has passed with a clock behind the engine's) to
// the first one beyond the field, in event order, into `sprites` (emptied first; its capacity is
// reused). A hold body reaches from its end (capped at the field) down to its head. A note
// `song_clock` has reached that the scheduler has not (a clock ahead of the engine's) is laid out
// as its lane record will be once the scheduler reaches it: a hold body down to the line, a plain
// note sinking below it.
void LayOutComingNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites);
// The sprites of the notes that have reached the line, from the lane records: hold bodies still
// held down to the line, and plain notes sinking below it (not while the hidden distance is on),
// into `sprites` (emptied first). A record of a note `song_clock` has not reached yet is left to
// the coming notes; the lane's note it took the place of is drawn from its event.
void LayOutPassedNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites);

}  // namespace tam
