#include "play/scroll.h"

#include <algorithm>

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

void LayOutComingNotes(const SongTrack& track, int32_t song_clock, int speed, const NoteFieldLayout& layout,
                       std::vector<NoteSprite>& sprites) {
  sprites.clear();
  for (size_t i = track.cursor; i < track.events.size(); ++i) {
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
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const size_t l = static_cast<size_t>(lane);
    if (track.hold_end[l] > song_clock)
      sprites.push_back(HeldBody(track, lane, track.hold_lane_code[l], track.hold_end[l], song_clock, speed, layout));
    if (!track.hidden_distance && track.tail_end[l] > song_clock)
      sprites.push_back(SinkingNote(lane, track.tail_lane_code[l], track.tail_end[l], song_clock, speed, layout));
  }
}

}  // namespace tam
