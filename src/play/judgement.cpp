/*
 * Turns presses, releases and unplayed notes into counts, combo, score and texts on a SongTrack.
 * For a press, FindNearestEvent first stores the lane's note, the caller puts the timing points
 * into track.points, and Judge then looks the note up again and lets JudgeAction do the scoring.
 * CheckMisses goes by the cursor instead of by lane. Both paths share each event's judged flag,
 * which keeps a note from being a Miss after a press or a Miss twice. ResetTrack puts this state
 * back for the next song.
 */
#include "play/judgement.h"

#include <algorithm>
#include <cmath>

#include "play/mascot_sink.h"
#include "play/timing.h"
#include "song/tam_music.h"

namespace tam {
namespace {

constexpr std::string_view kHitText = "Hit";

// The floor applies after each single change: a score of 3 that takes a Fault of -11 becomes 0,
// and the next Hit of 15 points makes it 15, not 7.
void AddScore(SongTrack& track, int32_t amount) {
  track.score.Add(amount);
  if (track.score.Get() < 0) track.score.Set(0);
}

// The bonus field, time and lane hold the latest payment alone, while the score and bonus_total
// gather them all.
void PayBonus(SongTrack& track, int32_t bonus, int lane, int32_t song_clock) {
  track.bonus.Set(bonus);
  AddScore(track, bonus);
  track.bonus_total = static_cast<int16_t>(track.bonus_total + bonus);
  track.last_bonus_time = song_clock;
  track.bonus_lane = static_cast<int16_t>(lane);
}

// Both the mascot and the random source may be null: without a mascot no random number is drawn,
// and without a source the frame is 0 instead of 0 to 4.
void ShowMascot(PlayContext& context, MascotReaction row) {
  if (!context.mascot) return;
  const int frame = context.random ? static_cast<int>((*context.random)() % 5) : 0;
  context.mascot->React(row, frame, ActionClock(context));
}

}  // namespace

int32_t ActionClock(const PlayContext& context) { return context.action_clock.value_or(context.music.song_clock); }

std::string_view JudgementName(JudgementKind kind, std::string_view hit_text) {
  switch (kind) {
    case JudgementKind::kGood: return "Good";
    case JudgementKind::kFault: return "Fault";
    case JudgementKind::kHit: return hit_text;
    case JudgementKind::kMiss: return "Miss";
  }
  return "";
}

uint32_t IntSqrt(uint32_t value) {
  // The floating-point root is just a first guess that the loops correct to the exact floor. Their
  // squares are 64 bits wide because 65536 squared would wrap to 0 in 32 bits and the second loop
  // would run past the answer.
  uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(value)));
  while (static_cast<uint64_t>(root) * root > value) --root;
  while (static_cast<uint64_t>(root + 1) * (root + 1) <= value) ++root;
  return root;
}

int32_t FindNearestEvent(SongTrack& track, int lane, int32_t song_clock) {
  const auto& events = track.events;
  const int32_t count = static_cast<int32_t>(events.size());
  // The position found is local; track.cursor itself stays where it is.
  const int32_t cursor = SearchPositionAt(static_cast<int32_t>(track.cursor), count, song_clock, [&](int32_t i) {
    return int64_t{events[static_cast<size_t>(i)].start};
  });
  int32_t next = -1;
  for (int32_t i = cursor; i < count; ++i) {
    if (events[static_cast<size_t>(i)].lane == lane) {
      next = i;
      break;
    }
  }
  int32_t previous = -1;
  for (int32_t i = std::min(cursor, count) - 1; i >= 0; --i) {
    if (events[static_cast<size_t>(i)].lane == lane) {
      previous = i;
      break;
    }
  }
  track.next_in_lane = next;
  track.previous_in_lane = previous;

  int32_t nearest = 0;
  if (next >= 0 && previous >= 0) {
    // The distances are taken in 64 bits. With notes at 100 and 140, clock 119 gives 21 ahead
    // against 19 behind and takes the earlier note; clock 120 is a tie and takes the later one.
    const int64_t ahead = static_cast<int64_t>(events[static_cast<size_t>(next)].start) - song_clock;
    const int64_t behind = song_clock - static_cast<int64_t>(events[static_cast<size_t>(previous)].start);
    nearest = ahead > behind ? previous : next;
  } else if (previous >= 0) {
    nearest = previous;
  } else if (next >= 0) {
    nearest = next;
  }
  // Judge reads this index back, and so does the search for a held note's end at its release, so
  // it has to stay that of the lane's last press.
  track.nearest_event[static_cast<size_t>(lane)] = nearest;
  return nearest;
}

JudgementKind JudgeAction(SongTrack& track, JudgeMode mode, int lane, int32_t clock, bool already_judged,
                          const JudgeRules& rules, PlayContext& context) {
  const size_t l = static_cast<size_t>(lane);
  if (mode == JudgeMode::kPress && already_judged) {
    // A second press on a note: a lighter Fault.
    ++track.fault_count;
    track.points.Set(kAlreadyJudgedPoints);
    track.combo.Set(0);
    AddScore(track, kAlreadyJudgedPoints);
    track.last_judgement_kind = JudgementKind::kFault;
    ShowMascot(context, MascotReaction::kFault);
    track.hit_text = kHitText;
    track.judgement_text = JudgementName(JudgementKind::kFault, track.hit_text);
    // Without this rule the kind and text still change, but the time remains that of the judgement
    // before.
    if (rules.judged_again_shows) track.last_judgement_time = clock;
    return JudgementKind::kFault;
  }

  const int points = track.points.Get();
  // The comparison is strict: with a threshold of 12 and clean points of 14, 13 is a plain Hit, 14
  // and 15 are clean, 5 to 12 are Good and less than 5 is a Fault.
  if (points > rules.hit_threshold) {
    if (points >= rules.clean_points) {
      track.clean_flag[l] = 1;
      ++track.clean_hit_count;
    } else {
      track.clean_flag[l] = 0;
    }
    ++track.hit_count;
    track.combo.Add(1);
    track.last_judgement_kind = JudgementKind::kHit;
    ShowMascot(context, MascotReaction::kHit);
    track.hit_time[l] = clock;
    const int32_t combo = track.combo.Get();
    if (combo % kComboBonusEvery == 0) {
      PayBonus(track, static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(combo))), lane, clock);
      // Every title's combo is a multiple of 25, so looking here is enough. Combo 100 pays 10 and
      // brings "Great".
      for (const ComboTitle& title : kComboTitles)
        if (title.combo == combo) SetHitTitle(track, title.title);
    }
    // The press copied the note's length into the lane's slot; 300 ticks pay 2. When this release
    // also completes a combo step, both bonuses reach the score, but this one is left in
    // track.bonus.
    if (mode == JudgeMode::kRelease)
      PayBonus(track, static_cast<int32_t>(track.lane_slots[l].length / kHoldBonusTicks), lane, clock);
  } else if (points >= kGoodPoints) {
    ++track.good_count;
    track.combo.Set(0);
    track.last_judgement_kind = JudgementKind::kGood;
    ShowMascot(context, MascotReaction::kGood);
  } else {
    ++track.fault_count;
    track.combo.Set(0);
    // The penalty replaces the timing points, so the score below loses 11 whatever the timing
    // gave.
    track.points.Set(kBadTimingPoints);
    track.last_judgement_kind = JudgementKind::kFault;
    ShowMascot(context, MascotReaction::kFault);
  }

  track.last_judgement_time = clock;
  // The points are read again because a Fault has just changed them. Anything short of a Hit ends
  // "Perfect" or a combo title here.
  if (track.points.Get() <= rules.hit_threshold) track.hit_text = kHitText;
  track.judgement_text = JudgementName(track.last_judgement_kind, track.hit_text);
  AddScore(track, track.points.Get());
  return track.last_judgement_kind;
}

void Judge(SongTrack& track, JudgeMode mode, int lane, PlayContext& context) {
  const size_t index = static_cast<size_t>(track.nearest_event[static_cast<size_t>(lane)]);
  // An index outside the list, a negative one included, leaves no event: the action is still
  // scored, but no note is marked.
  SongEvent* event = index < track.events.size() ? &track.events[index] : nullptr;
  const JudgeRules rules{context.hit_threshold, kCleanHitPoints, false};
  // This must be read before the press marks the note. On a release it is normally set already by
  // the press, which does no harm because JudgeAction looks at it for presses only.
  const bool already_judged = event && event->judged;
  JudgeAction(track, mode, lane, ActionClock(context), already_judged, rules, context);
  // A judged press uses its note up, whatever the judgement.
  if (mode == JudgeMode::kPress && event) event->judged = 1;
}

void SetHitTitle(SongTrack& track, std::string_view title) {
  // A run without a break since ResetTrack therefore keeps "Perfect" even at combo 100; titles
  // appear only after the first judgement that was no Hit.
  if (track.hit_text != kPerfectText) track.hit_text = title;
}

// Exactly 360 ticks late is not yet a Miss: a note at 1000 becomes one at 1361.
bool MissedAt(int64_t start, int32_t clock) { return int64_t{clock} - start > kMissDelay; }

void CountMiss(SongTrack& track, int32_t clock) {
  ++track.miss_count;
  track.combo.Set(0);
  track.last_judgement_kind = JudgementKind::kMiss;
  track.hit_text = kHitText;
  track.judgement_text = JudgementName(JudgementKind::kMiss, track.hit_text);
  track.last_judgement_time = clock;
  track.points.Set(0);
}

void CheckMisses(SongTrack& track, int32_t clock) {
  const uint32_t end = std::min<uint32_t>(track.cursor, static_cast<uint32_t>(track.events.size()));
  // The test keeps the unsigned subtraction from wrapping near the start: a cursor of 3 checks
  // events 0 to 2, a cursor of 12 events 7 to 11.
  const uint32_t first = end > kMissLookBack ? end - kMissLookBack : 0;
  for (uint32_t i = first; i < end; ++i) {
    SongEvent& event = track.events[i];
    if (event.judged || !MissedAt(event.start, clock)) continue;
    // The mark stops the next call from counting the note again, and makes a later press on it a
    // -4 Fault.
    event.judged = 1;
    CountMiss(track, clock);
  }
}

int32_t ComputeMaxScore(SongTrack& track, SongKind kind, const ChartNoteCounts& chart) {
  uint32_t judged_actions = 0;  // presses and releases
  uint32_t hold_bonus = 0;
  switch (kind) {
    case SongKind::kTam:
      for (const SongEvent& event : track.events) {
        ++judged_actions;
        if (event.hold) {
          ++judged_actions;  // the release
          // The division is done note by note, as each release pays it: two holds of 100 ticks add
          // 0, not 1.
          hold_bonus += event.length / kHoldBonusTicks;
        }
      }
      break;
    case SongKind::kBms:
      judged_actions = chart.notes + chart.long_notes;
      hold_bonus = chart.hold_bonus;
      break;
  }
  // Sixty single notes give 15 * 60 = 900, plus 5 at combo 25 and 7 at combo 50: 912.
  uint32_t maximum = kMaxPoints * judged_actions + hold_bonus;
  for (uint32_t combo = kComboBonusEvery; combo <= judged_actions; combo += kComboBonusEvery) maximum += IntSqrt(combo);
  track.max_score = static_cast<int32_t>(maximum);
  return track.max_score;
}

// LaneDown stores the points in an unsigned field; the cast back keeps a negative value from
// reading as a huge one that would pass the test.
bool ReleaseIsJudged(const SongTrack& track, int lane) {
  // A release counts only after a good press: the slot's start field holds its points.
  return static_cast<int32_t>(track.lane_slots[static_cast<size_t>(lane)].start) > kReleaseAfterPoints;
}

std::optional<int> HoldReleasePoints(const SongTrack& track, int lane, int64_t end, int32_t clock, int tempo) {
  if (!ReleaseIsJudged(track, lane)) return std::nullopt;
  return TimingPoints(end, clock, tempo);
}

void ResetTrack(SongTrack& track) {
  // Assigning a new vector lets the old song's storage go, which clear() would keep.
  track.events = std::vector<SongEvent>();
  track.events.reserve(10);
  track.cursor = 0;
  track.silenced = 0;
  track.player_flag2 = 0;
  track.hidden_distance = 0;
  track.hit_count = track.good_count = track.fault_count = 0;
  track.bonus_total = track.miss_count = track.clean_hit_count = 0;
  track.instrument_index = 236;
  track.hit_text = kPerfectText;
  track.score.Set(0);
  track.combo.Set(0);
  track.points.Set(0);
  track.bonus.Set(0);
  for (size_t l = 0; l < kLaneCount; ++l) {
    track.key_down[l] = 0;
    track.key_down_time[l] = 0;
    track.key_up_time[l] = 0;
    // Velocity 0 is what tells LaneUp that no held note sounds on the lane.
    track.lane_slots[l].velocity = 0;
    track.hold_lane_code[l] = 0;
    track.hit_time[l] = kLongAgo;
    track.clean_flag[l] = 0;
    track.hold_end[l] = kLongAgo;
    track.tail_end[l] = kLongAgo;
  }
  track.last_judgement_time = kLongAgo;
  track.last_bonus_time = kLongAgo;
  track.peak_velocity = 0;
}

}  // namespace tam
