#pragma once
#include <cstdint>
#include <string>

#include "results/rank_query.h"

namespace tam::rankd {

// The highest score the game can give a play of a song whose query names `song_size` (the
// notes of all parts plus the song's seconds): at most that many notes on the played part, each
// a hold note pressed and released as a 15-point Hit in one unbroken combo, and on each of the
// seven lanes holds paying their bonus for the whole song at the highest tempo the game keeps.
int64_t HighestRankScore(uint16_t song_size);

// Why the numbers of a query cannot come from a play of the game (percent above 100, a song
// size of 0, a score below 0 or above HighestRankScore), as a short text; "" when they can.
std::string ImpossibleScoreReason(const RankQueryFields& fields);

}  // namespace tam::rankd
