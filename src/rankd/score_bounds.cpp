#include "rankd/score_bounds.h"

#include <cmath>

#include "play/judgement.h"
#include "sound/midi_sequence.h"

namespace tam::rankd {
namespace {

// The tempo the game keeps for a song is at most this many beats a minute.
constexpr int64_t kHighestTempo = 32767;

}  // namespace

int64_t HighestRankScore(uint16_t song_size) {
  const int64_t notes = song_size;
  const int64_t seconds = song_size;
  const int64_t actions = 2 * notes;  // every note a hold: its press and its release
  int64_t highest = kMaxPoints * actions;
  for (int64_t combo = kComboBonusEvery; combo <= actions; combo += kComboBonusEvery)
    highest += static_cast<int64_t>(std::sqrt(static_cast<double>(combo)));
  const int64_t song_ticks = seconds * kTicksPerQuarter * kHighestTempo / 60;
  highest += kLaneCount * (song_ticks / kHoldBonusTicks);
  return highest;
}

std::string ImpossibleScoreReason(const RankQueryFields& f) {
  if (f.percent > 100) return "impossible score: percent " + std::to_string(f.percent) + " (0 to 100)";
  if (f.song_size == 0) return "impossible score: song size 0 (above 0)";
  const int64_t highest = HighestRankScore(f.song_size);
  if (f.score < 0 || f.score > highest) {
    return "impossible score: " + std::to_string(f.score) + " (0 to " + std::to_string(highest) +
           " for a song of size " + std::to_string(f.song_size) + ")";
  }
  return "";
}

}  // namespace tam::rankd
