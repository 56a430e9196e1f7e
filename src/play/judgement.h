#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "play/play_context.h"
#include "song/song_track.h"

namespace tam {

class CTamMusic;
enum class SongKind;

// A press is judged against the note's start, a release against the end of the held note.
enum class JudgeMode { kRelease = 0, kPress = 1 };

// Rules of judging and scoring.
inline constexpr int kCleanHitPoints = 14;       // a Hit of at least this many points is clean
inline constexpr int kGoodPoints = 5;            // below this a judged action is a Fault
inline constexpr int kBadTimingPoints = -11;     // the points of a Fault for bad timing
inline constexpr int kAlreadyJudgedPoints = -4;  // the points of a press on a judged note
inline constexpr int kReleaseAfterPoints = 12;   // a release counts only after a press above this
inline constexpr int kComboBonusEvery = 25;      // Hits between combo bonuses
inline constexpr uint32_t kHoldBonusTicks = 128; // a Hit release pays 1 per 128 ticks held
inline constexpr int32_t kMissDelay = 360;       // ticks after which an unplayed note is a Miss
inline constexpr uint32_t kMissLookBack = 5;     // events behind the cursor that the miss check sees
inline constexpr int kMaxPoints = 15;

// A title that the Hit text takes at a combo.
struct ComboTitle {
  int combo;
  std::string_view title;
};
inline constexpr std::array<ComboTitle, 7> kComboTitles = {{{100, "Great"},
                                                            {200, "Superior"},
                                                            {350, "Fantastic"},
                                                            {500, "Ultra"},
                                                            {750, "Crazy"},
                                                            {1000, "Miracle"},
                                                            {1500, "Insane"}}};

// The song clock a press or release is judged at: its own (the context's action clock) or else
// the frame's.
int32_t ActionClock(const PlayContext& context);
// The name shown for a judgement kind: "Good", "Fault", the Hit text or "Miss".
std::string_view JudgementName(JudgementKind kind, std::string_view hit_text);
// The square root of `value`, truncated.
uint32_t IntSqrt(uint32_t value);

// Where the search for the note nearest to a press at `clock` divides the events into those
// behind it and those ahead: the first event that starts after `clock`, found from `cursor`. The
// cursor is moved on past the events that start by `clock` (a press between frames comes after
// notes that the frames' cursor has not passed yet) and back before those that start after it (a
// latency setting keeps the cursor, which follows the engine's clock, ahead of the heard clock
// that presses are judged at). `start(i)` is the start of event i of `count`, in order.
template <typename Start>
int32_t SearchPositionAt(int32_t cursor, int32_t count, int32_t clock, Start start) {
  cursor = cursor < 0 ? 0 : (cursor > count ? count : cursor);
  while (cursor < count && start(cursor) <= int64_t{clock}) ++cursor;
  while (cursor > 0 && start(cursor - 1) > int64_t{clock}) --cursor;
  return cursor;
}

// The event of `lane` nearest to `song_clock`: the first one at or after the search position
// (SearchPositionAt from the cursor) or the last one before it, whichever starts closer (a tie
// takes the later one); event 0 when the lane has none. Stores the index in the lane's
// nearest-event field and the two candidates in the next/previous fields. The part must have
// events.
int32_t FindNearestEvent(SongTrack& track, int lane, int32_t song_clock);
// How a judged action scores: a Hit needs more than `hit_threshold` points and is clean from
// `clean_points` on; `judged_again_shows` makes a press on a judged note show as the last
// judgement (its time is stored) too.
struct JudgeRules {
  int hit_threshold = 12;
  int clean_points = kCleanHitPoints;
  bool judged_again_shows = false;
};
// Judges the action at `clock` whose points the part's points counter holds on `lane`
// (`already_judged`: a press on a note that was judged before, a Fault of -4): counts, combo,
// bonuses, titles, texts, score (never below 0), the mascot's reaction. Answers the kind.
JudgementKind JudgeAction(SongTrack& track, JudgeMode mode, int lane, int32_t clock, bool already_judged,
                          const JudgeRules& rules, PlayContext& context);
// Judges the action whose points the part's points counter holds, against the lane's nearest
// event: counts, combo, bonuses, titles, texts, score (never below 0), the mascot's reaction.
void Judge(SongTrack& track, JudgeMode mode, int lane, PlayContext& context);
// Replaces the Hit text with `title` unless it still reads "Perfect".
void SetHitTitle(SongTrack& track, std::string_view title);
// True when a note that starts at `start` and was never judged is a Miss at `clock`: more than
// kMissDelay ticks have passed since it.
bool MissedAt(int64_t start, int32_t clock);
// Counts a Miss at `clock`: the Miss count rises, the combo breaks, the Hit text turns back to
// "Hit" and "Miss" is shown from `clock`; the score stays.
void CountMiss(SongTrack& track, int32_t clock);
// Turns the unjudged events among the five behind the cursor of the human part `track` that
// started more than 360 ticks before `clock` (the heard clock presses are judged at) into Misses
// (the mix part and a part played alone alike).
void CheckMisses(SongTrack& track, int32_t clock);
// What a perfect play of a Be-Music Script chart judges: its notes on lanes, the long notes among
// them (each judged again at its release) and the hold bonus those releases pay (1 per 128 ticks
// of each). The caller counts them from the key-sound library's events.
struct ChartNoteCounts {
  uint32_t notes = 0;
  uint32_t long_notes = 0;
  uint32_t hold_bonus = 0;
};
// Stores and answers the score of a perfect play of the part: every note and every hold release
// a 15-point Hit in one unbroken combo, with the hold bonus of every release. Be-Music Script
// songs count `chart` instead of the part's events; other kinds score 0.
int32_t ComputeMaxScore(SongTrack& track, SongKind kind, const ChartNoteCounts& chart = {});
// The points of releasing the note held on `lane` at `clock` and `tempo`, against its end `end`:
// nullopt when the release is not judged (the lane's last judged press scored 12 or less, or the
// release lies outside the timing window). The caller has let go of the lane's slot.
std::optional<int> HoldReleasePoints(const SongTrack& track, int lane, int64_t end, int32_t clock, int tempo);
// True when a release of the note held on `lane` is judged at all: its press scored more than 12
// (what HoldReleasePoints asks before it times the release).
bool ReleaseIsJudged(const SongTrack& track, int lane);
// Empties the part's event list and clears its scheduler and judgement state for the next song.
void ResetTrack(SongTrack& track);

}  // namespace tam
