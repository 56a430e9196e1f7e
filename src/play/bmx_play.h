#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <optional>
#include <vector>

#include "play/judgement.h"
#include "play/play_context.h"
#include "play/scroll.h"
#include "song/bms/bms_channels.h"
#include "song/song_track.h"

namespace tam {

class KeySoundLibrary;

// The lanes of a Be-Music Script chart, by the keys it is played with. Five keys: the key-sound
// library's player channels 11..16 lie on lanes 1, 0, 3, 5, 4, 2 (so the chart's turntable and
// keys 1..5 read left to right). Seven keys: keys 1..7 (library channels 11, 16, 13, 15, 14, 18,
// 19) lie on lanes 0..6 and the turntable (12) has no lane, the game plays it. Answers the lane
// of `channel`, or -1 for a channel without one (background, tempo, ...).
int BmxLane(int channel, bms::ChartKeys keys);
// The lane of event `index` of the opened chart (-1: none), by the keys the chart is played with.
int BmxEventLane(const KeySoundLibrary& library, int index);
// True when the game plays the opened chart's turntable itself (a seven-key chart).
bool PlaysAutoScratch(const KeySoundLibrary& library);
// True for event `index` when the game plays it as it plays a background sound: a note of the
// turntable of a seven-key chart.
bool IsAutoScratch(const KeySoundLibrary& library, int index);
// True for an event that is held from its time to its end.
bool IsLongNote(const KeySoundLibrary& library, int index);
// The last moment of the opened chart: the time of its last event or the end of a long note held
// past it (0 for a chart without events).
int32_t BmxChartEnd(const KeySoundLibrary& library);
// What a perfect play of the opened chart judges: the events on a lane, its long notes and their
// hold bonus (the turntable of a seven-key chart is no note: the game plays it).
ChartNoteCounts CountBmxNotes(const KeySoundLibrary& library);

// What the play and result screens of a seven-key chart say: the game plays its turntable.
inline constexpr std::string_view kAutoScratchText = "AUTO SCRATCH";

// A note nearer than this to the line is not drawn while the hidden flag is on.
inline constexpr int32_t kBmxHiddenDistance = 120;
// The chart's note field: the game screen's, with the hidden edge where the hidden notes vanish
// (the lower edge of a note kBmxHiddenDistance above the line).
inline constexpr NoteFieldLayout kBmxFieldLayout{
    kGameFieldLayout.max_distance, kGameFieldLayout.note_base_y, kGameFieldLayout.line_y, kGameFieldLayout.area,
    {0, 35, 640, kGameFieldLayout.note_base_y - kBmxHiddenDistance + 5}};

// What a press on a chart reaches besides the human part. The song object's clock (`play.music`)
// is the stage's; the action's clock is the tick of the chart due at its moment.
struct BmxPlayContext {
  PlayContext& play;
  KeySoundLibrary& library;
  int32_t cursor = 0;                              // the stage's event cursor
  std::function<void(int number)> play_key_sound;  // sounds the player's key sound `number`
  // The moment of the action in microseconds from the chart's zero (the chart's tempo map gives
  // its clock); none: the moment the action's clock is due.
  std::optional<double> action_micros;
};

// The moment, in microseconds from the chart's zero, at which library event `index` is due.
double BmxEventMicros(const KeySoundLibrary& library, int index);
// The moment of the action `context` judges (its action_micros, else when its clock is due).
double BmxActionMicros(const BmxPlayContext& context);
// The points of an action at `action_micros` on library event `index`: its time off the event,
// judged at the chart's exact tempo there (TimingPointsOfMicros); nullopt when not judged. A
// press inside a stop on the stop's own note is off by the time since the stop began.
std::optional<int> BmxTimingPoints(const KeySoundLibrary& library, int index, double action_micros);
// The same against chart tick `tick` (a long note's end).
std::optional<int> BmxTimingPointsAt(const KeySoundLibrary& library, int64_t tick, double action_micros);

// A press of `lane` (0..6): ignored outside the stage and while the lane is held; otherwise the
// nearer in time of the lane's next event and its previous one (around the search position, the
// cursor moved to the press's clock by SearchPositionAt) sounds its key sound and, within the
// timing window, is judged; a long note not hit before is held until the release. A lane without
// events ignores the press.
void BmxLaneDown(SongTrack& track, int lane, BmxPlayContext& context);
// A release of `lane`: the key state and, while the lane holds a long note, the release of a song's
// hold note: after a press of more than 12 points it is judged against the long note's end.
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
// nearer than kBmxHiddenDistance are left out. A long note is a hold body from its end (capped at
// the field) down to its head, the head, and the tail where its end is. Into `sprites` (emptied
// first).
void LayOutBmxNotes(const KeySoundLibrary& library, int32_t cursor, int32_t clock, int speed, bool hidden,
                    std::vector<NoteSprite>& sprites);
// The event walk reaching event `index`: a long note on a lane becomes its lane's hold record, as
// a song's hold note does when the scheduler reaches it.
void RecordBmxHold(SongTrack& track, const KeySoundLibrary& library, int index);
// The long notes whose heads have passed the line, from the lane records: the hold body from the
// line up to the end and the tail, as a song's held note is drawn. Into `sprites` (emptied first).
void LayOutHeldBmxNotes(const SongTrack& track, int32_t clock, int speed, std::vector<NoteSprite>& sprites);

}  // namespace tam
