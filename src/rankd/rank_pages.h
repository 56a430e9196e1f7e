#pragma once
#include <string>
#include <vector>

#include "rankd/rank_store.h"

namespace tam::rankd {

// The leaderboard as HTML pages in the game's look (dark wood, brass, DejaVu fonts) and as
// JSON. Every text that comes from a player is escaped.

// How a song is named on the pages: its song codes as a date ("2004-03-15") when they read as
// one, else the three numbers, with its SongSize.
std::string SongLabel(const SongSummary& song);

// The page that lists every song with a score.
std::string SongsPage(const std::vector<SongSummary>& songs);
// The page of one song: its best scores, place 1 first.
std::string SongPage(const SongSummary& song, const std::vector<ScoreRow>& rows);
// A short page for a song that has no scores or a path that names nothing.
std::string NotFoundPage(const std::string& what);

// {"songs":[{code, codes, song_size, label, players, best_score, best_player, last_time}]}
std::string SongsJson(const std::vector<SongSummary>& songs);
// {code, codes, song_size, label, players, scores:[{place, player, score, percent, time}]}
std::string SongJson(const SongSummary& song, const std::vector<ScoreRow>& rows);

}  // namespace tam::rankd
