#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "play/protected_int.h"
#include "song/song_event.h"
#include "song/tam_format.h"

namespace tam {

class InstrumentList;

// Number of lanes a part is played on.
inline constexpr int kLaneCount = 7;
// The "long ago" time of per-lane records after a reset: nothing of a previous song shows. It lies
// before every song clock a play reads, a lead-in's and the latency's included.
inline constexpr int32_t kLongAgo = -(int32_t{1} << 28);

// What the last judgement of a part was; indexes the judgement names.
enum class JudgementKind : int16_t { kGood = 0, kFault = 1, kHit = 2, kMiss = 3 };

// The Hit text after a reset: a run without any Good, Fault or Miss keeps it.
inline constexpr std::string_view kPerfectText = "Perfect";

// Seven values of one lane record, all `value`.
template <typename T>
constexpr std::array<T, kLaneCount> EveryLane(T value) {
  std::array<T, kLaneCount> lanes{};
  lanes.fill(value);
  return lanes;
}

// One part of the loaded song: its notes, what the song object knows of it, and, on the human
// part, the scheduler's lane records and the judgement and score state of play.
struct SongTrack {
  std::vector<SongEvent> events;

  // --- scheduler and scroll ---
  uint32_t cursor = 0;               // first event the scheduler has not reached yet
  int16_t hidden_distance = 0;       // 0, or 100: notes vanish that far above the line
  std::array<int32_t, kLaneCount> hold_end = EveryLane(kLongAgo);  // end of the last hold note that reached the line
  std::array<int32_t, kLaneCount> tail_end = EveryLane(kLongAgo);  // a plain note that reached the line sinks until then
  std::array<int16_t, kLaneCount> hold_lane_code{};  // colour of that hold note
  std::array<int16_t, kLaneCount> tail_lane_code{};  // colour of that sinking plain note

  // --- judgement ---
  // Per lane, the hold note being held: note, channel, length, velocity (0: nothing sounds).
  // Its start field holds the points of the lane's last judged press.
  std::array<SongEvent, kLaneCount> lane_slots{};
  std::array<int32_t, kLaneCount> key_down{};        // 1 while the lane is held
  std::array<int32_t, kLaneCount> nearest_event{};   // index of the event of the lane's last press
  int32_t next_in_lane = -1;                         // results of the last nearest-event search
  int32_t previous_in_lane = -1;
  std::array<uint32_t, kLaneCount> key_down_time{};  // wall clock (microseconds) of the last press
  std::array<uint32_t, kLaneCount> key_up_time{};    // and of the last release
  ProtectedInt score;    // never below 0
  ProtectedInt combo;    // consecutive Hits
  ProtectedInt points;   // of the last judgement: -11, -4 or 0..15
  ProtectedInt bonus;    // the last bonus paid
  std::string_view judgement_text;           // text of the last judgement
  std::string_view hit_text = kPerfectText;  // "Perfect", "Hit" or a combo title
  int16_t hit_count = 0;
  int16_t good_count = 0;
  int16_t fault_count = 0;
  int16_t bonus_total = 0;
  int16_t miss_count = 0;
  int16_t clean_hit_count = 0;
  int32_t last_judgement_time = kLongAgo;  // song clock
  int32_t last_bonus_time = kLongAgo;      // song clock
  std::array<int32_t, kLaneCount> hit_time = EveryLane(kLongAgo);  // song clock of the lane's last Hit
  std::array<int32_t, kLaneCount> clean_flag{};  // 1 when the lane's last Hit was clean
  JudgementKind last_judgement_kind = JudgementKind::kGood;
  int16_t bonus_lane = 0;
  int32_t max_score = 0;  // score of a perfect play of this part

  uint32_t program_code = 0;
  int32_t silenced = 0;      // the scheduler does not play this part's notes by itself
  int32_t player_flag1 = 0;  // set on the human part only
  int32_t player_flag2 = 0;  // set on the human part only: the scheduler keeps the lane records
  int16_t slot = 0;
  int16_t instrument_class = 0;
  int16_t instrument_index = 236;
  int16_t peak_velocity = 0;  // the part's meter level (up to 127)
  int32_t last_note_end = 0;  // song clock at which the last note played on this part ends

  // Empties the part for the next song.
  void Reset(int16_t slot_index);
  // Fills the instrument index and class from the program code.
  void LookUpInstrument(const InstrumentList& list);
  // The MIDI channel of the part: that of its first note (-1 without notes).
  int Channel() const { return events.empty() ? -1 : events.front().Channel(); }
};

}  // namespace tam
