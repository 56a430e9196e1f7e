#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "play/play_context.h"
#include "play/scroll.h"
#include "song/song_track.h"

namespace tam {

class KeySoundLibrary;

// The lanes of a Be-Music Script chart: the key-sound library's player channels 11..16 lie on
// lanes 1, 0, 3, 5, 4, 2 (so the chart's turntable and keys 1..5 read left to right).
// Answers the lane of `channel`, or -1 for a channel without one (background, tempo, ...).
int BmxLane(int channel);
// The library events that lie on a lane: the notes a perfect play hits.
uint32_t CountBmxLaneEvents(const KeySoundLibrary& library);

// A note nearer than this to the line is not drawn while the hidden flag is on.
inline constexpr int32_t kBmxHiddenDistance = 120;

// What a press on a chart reaches besides the human part. The song object's clock and tempo
// (`play.music`) are the stage's: its clock on the music time and the chart's current tempo.
struct BmxPlayContext {
  PlayContext& play;
  KeySoundLibrary& library;
  int32_t cursor = 0;                              // the stage's event cursor
  std::function<void(int number)> play_key_sound;  // sounds the player's key sound `number`
};

// A press of `lane` (0..6): ignored outside the stage and while the lane is held; otherwise the
// nearer of the lane's next event and its previous one (around the search position, the
// cursor moved on to the press's clock by SearchPositionAt) sounds its key sound and, within the
// timing window, is judged. A lane without events ignores the press.
void BmxLaneDown(SongTrack& track, int lane, BmxPlayContext& context);
// A release of `lane`: only the key state (charts have no release judgement).
void BmxLaneUp(SongTrack& track, int lane, BmxPlayContext& context);
// Judges the press whose points the part holds against library event `event`: a press on an
// event that was hit already is a Fault of -4; a Hit or a Good marks the event as hit.
void JudgeBmx(SongTrack& track, int event, int lane, BmxPlayContext& context);

// The miss check of a chart, as mix play's: every lane event from `from` on that no press hit
// and that started more than 360 ticks before `clock` becomes a Miss (and counts as judged, so
// a later press on it is a Fault). Every note is looked at, however dense the chart. Answers
// the first event not yet passed, where the next check goes on.
int32_t CheckBmxMisses(SongTrack& track, KeySoundLibrary& library, int32_t from, int32_t clock);

// Calls `reached` for every library event from `cursor` on whose time is at or before `clock`,
// in order, and answers the new cursor (the first event not reached).
int32_t AdvanceBmxEvents(const KeySoundLibrary& library, int32_t cursor, int32_t clock,
                         const std::function<void(int index)>& reached);
// The note sprites of the coming lane events from `cursor` on (lane as lane code) up to the
// first one beyond the game field, at distance (time - clock) / speed; while `hidden`, notes
// nearer than kBmxHiddenDistance are left out. Into `sprites` (emptied first).
void LayOutBmxNotes(const KeySoundLibrary& library, int32_t cursor, int32_t clock, int speed, bool hidden,
                    std::vector<NoteSprite>& sprites);

}  // namespace tam
