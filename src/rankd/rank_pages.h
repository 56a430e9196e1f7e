#pragma once
#include <string>
#include <vector>

#include "rankd/rank_store.h"

namespace tam::rankd {

// The leaderboard as HTML pages in the game's look (dark wood, brass, DejaVu fonts) and as
// JSON. Every text that comes from a player is escaped.

// How a song is named on the pages: its title when a query named it, else its song codes as a
// date ("Song of 2004-03-15") when they read as one or the three numbers ("Song 26/12/14"),
// with its SongSize.
std::string SongLabel(const SongSummary& song);
// The line under the name: the artist (when named), the song codes and SongSize.
std::string SongDetail(const SongSummary& song);

// Which page of the song list a page or its JSON shows.
struct SongListPage {
  int page = 1;           // from 1, the songs added last
  bool has_next = false;  // older songs follow on page + 1
};

// A page of the song list (songs with a score, the one added last first) with links to the
// newer and older pages, and how to join: set the game's RANKING SERVER to `join_address` and
// send a score.
std::string SongsPage(const std::vector<SongSummary>& songs, const SongListPage& list,
                      const std::string& join_address);
// The page of one song: its best scores, place 1 first, and how to join as on the songs page.
std::string SongPage(const SongSummary& song, const std::vector<ScoreRow>& rows, const std::string& join_address);
// A short page for a song that has no scores or a path that names nothing.
std::string NotFoundPage(const std::string& what);

// {"songs":[{code, title, artist, codes, song_size, label, players, best_score, best_player,
// last_time}], "page", "previous", "next"}: the paths of the newer and older pages, or null.
std::string SongsJson(const std::vector<SongSummary>& songs, const SongListPage& list);
// {code, title, artist, codes, song_size, label, players, scores:[{place, player, score,
// percent, time}]}
std::string SongJson(const SongSummary& song, const std::vector<ScoreRow>& rows);

}  // namespace tam::rankd
