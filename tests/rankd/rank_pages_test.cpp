/*
 * Builds each kind of page from one made-up song and checks the licence notice in its footer.
 */
#include "rankd/rank_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tam::rankd {
namespace {

// Every page the server serves says under which licence the server is published, in its footer.
TEST(RankPagesTest, EveryPageNamesTheLicenceInItsFooter) {
  SongSummary song;
  // A song code has 44 characters: eleven 16-bit numbers of four hex digits each.
  song.code = std::string(44, 'a');
  song.song_codes = {2004, 3, 15};
  song.song_size = 640;
  song.players = 1;
  song.best_score = 123456;
  song.best_player = "Alice";
  const std::vector<ScoreRow> rows = {{"Alice", 123456, 61, 1700000000}};
  struct Case {
    const char* what;
    std::string page;
  };
  const Case cases[] = {
      {"the song list", SongsPage({song}, SongListPage{}, "rank.example.org")},
      {"a later page of the song list", SongsPage({song}, SongListPage{3, true}, "rank.example.org")},
      {"the empty song list", SongsPage({}, SongListPage{}, "")},
      {"a song's page", SongPage(song, rows, "rank.example.org")},
      {"the page of nothing", NotFoundPage("no such song")},
  };
  for (const auto& c : cases) {
    const auto footer = c.page.find("<footer>");
    // This has to stop the test, because substr would throw when given npos.
    ASSERT_NE(footer, std::string::npos) << c.what;
    // Searching only from the footer on keeps a licence text higher up the page from passing the
    // test.
    const std::string tail = c.page.substr(footer);
    EXPECT_NE(tail.find("tambala-rankd"), std::string::npos) << c.what << ": " << tail;
    EXPECT_NE(tail.find("GNU General Public License, version 3 or later"), std::string::npos)
        << c.what << ": " << tail;
    EXPECT_NE(tail.find("href=\"https://www.gnu.org/licenses/gpl-3.0.html\""), std::string::npos)
        << c.what << ": " << tail;
    // A missing closing footer tag fails here too: find then gives npos, which is less than
    // nothing.
    EXPECT_LT(tail.find("</footer>"), tail.find("</body>")) << c.what;
  }
}

}  // namespace
}  // namespace tam::rankd
