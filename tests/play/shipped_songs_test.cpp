// Every song that ships, played perfectly by the automatic player, scores exactly its maximum
// in every part and in the mix part.
#include <gtest/gtest.h>

#include <filesystem>

#include "play/judgement.h"
#include "res/temp_directory.h"
#include "settings/settings.h"
#include "song/tam_music.h"
#include "support/auto_player.h"
#include "support/shipped_content.h"

namespace tam {
namespace {


using testing_support::ShippedSongs;

TEST(ShippedSongsTest, APerfectPlayOfEveryPartScoresItsMaximum) {
  const std::vector<std::string> songs = ShippedSongs();
  ASSERT_GE(songs.size(), 8u) << "the build makes the songs into " << TAMBALA_DATA_DIR << "/Album";
  for (const std::string& path : songs) {
    res::TempDirectory temp;
    Settings settings;
    SongServices services;
    services.temp_dir = temp.Path();
    CTamMusic music(settings, services);
    music.Scores().SetDirectory(temp.Path());
    SongEntry entry;
    entry.path = path;
    entry.part_count = 99;  // not the mix part: the automatic player chooses the part itself
    music.song_entry = &entry;
    ASSERT_TRUE(music.LoadSong()) << path;
    ASSERT_GE(music.part_count, 4) << path << ": 3 to 8 parts and the mix part";
    std::vector<int> parts;
    for (int slot = 0; slot <= music.part_count - 2; ++slot) parts.push_back(slot);
    parts.push_back(kMixSlot);
    for (int part : parts) {
      SCOPED_TRACE(path + " part " + std::to_string(part));
      ASSERT_TRUE(music.LoadSong());
      const test::AutoPlayReport report = test::AutoPlay(music, part, kEdition10P);
      SongTrack& track = *music.human_track;
      int playable = 0;
      for (const SongEvent& e : track.events) playable += part == kMixSlot ? (e.player_note ? 1 : 0) : 1;
      EXPECT_EQ(report.presses, playable);
      const int32_t score = track.score.Get();
      EXPECT_GT(score, 0);
      EXPECT_EQ(score, ComputeMaxScore(track, SongKind::kTam));
      EXPECT_EQ(track.fault_count, 0);
      EXPECT_EQ(track.good_count, 0);
    }
  }
}

}  // namespace
}  // namespace tam
