// chartgen makes a chart and its key sounds from a composition: a small composition with a
// tempo change, a stop, held notes and a background part, read back as the game reads charts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "song/bms/key_sound_library.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

constexpr const char* kComposition = R"(tempo 120
meter 4/4
loop no
track lead channel=1 program=1 gate=1
track bass channel=2 program=33 gate=0.9
pattern tune
  C4:4@100 E4 G4 C5 |
  G4:1 |
end
pattern low
  C2:1@90 |
  G2:1 |
end
section a
  lead tune
  bass low
end
section b
  tempo 150
  lead tune
  bass low
end
play a b
)";

constexpr const char* kChart = R"(# a test chart
composition tune.tune
chart test.bme
format flac
prefix t
head #PLAYER 1
head #TITLE Test
player lead 11 12 13 14 15 long=2
stop 1 0 48
)";

TEST(ChartgenTest, EveryNoteHasItsOwnKeySoundWithTempoStopLongNotesAndBackground) {
  tools::testing::TempDir dir;
  std::ofstream(dir.Path("tune.tune")) << kComposition;
  std::ofstream(dir.Path("test.chart")) << kChart;
  const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen";
  const std::string command = tool + " --out " + dir.Path("out") + " " + dir.Path("test.chart") + " > " + dir.Path("log.txt") + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  KeySoundLibrary library;
  library.Reset();
  ASSERT_EQ(library.Open(dir.Path("out/test.bme")), 0);
  EXPECT_EQ(library.Title(), "Test");
  EXPECT_EQ(library.Tempo(), 120);
  // Lead: C4 E4 G4 C5 and a whole G4, twice; bass: C2 and G2, twice. One sample for each pitch
  // and length: the quarter and the whole G4 differ.
  int used = 0;
  for (int n = 0; n <= 255; ++n) {
    if (!library.KeySoundUsed(n)) continue;
    ++used;
    const std::string path = library.KeySoundPath(n);
    ASSERT_EQ(std::filesystem::path(path).extension(), ".flac") << path;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "fLaC") << path;
  }
  EXPECT_EQ(used, 7);

  constexpr int kBar = 4 * 768;
  std::map<int, int> per_channel;
  std::map<int, std::set<int>> sounds_at_time;  // player note time -> its key sound
  std::multiset<int> long_notes;  // their lengths
  int first_after_stop = -1;
  std::set<int> lead_sounds;
  for (int i = 0; i < library.EventCount(); ++i) {
    const int channel = library.EventChannel(i);
    ++per_channel[channel];
    if (channel >= 11 && channel <= 16) {
      lead_sounds.insert(library.EventValue(i));
      if (library.EventEndTime(i) > library.EventTime(i)) long_notes.insert(library.EventEndTime(i) - library.EventTime(i));
    }
    if (channel == 3) {
      EXPECT_EQ(library.EventValue(i), 150);
      first_after_stop = library.EventTime(i);
    }
  }
  EXPECT_EQ(per_channel[1], 4) << "the bass plays as background";
  EXPECT_EQ(per_channel[11] + per_channel[12] + per_channel[13] + per_channel[14] + per_channel[15] + per_channel[16], 10);
  EXPECT_EQ(per_channel[3], 1) << "one tempo change";
  // Held for their whole notes (the first one also through the stop at its head, in time: the
  // clock stands in it); the second one ends with the music.
  EXPECT_EQ(long_notes, (std::multiset<int>{kBar, kBar}));
  EXPECT_EQ(lead_sounds.size(), 5u);
  // The chart starts with an empty measure; section b starts at composition bar 2, measure 3,
  // half a second later for the stop of a quarter note at bar 1 (at 120 beats a minute).
  EXPECT_EQ(first_after_stop, 3 * kBar);
  EXPECT_NEAR(library.Tempos().MicrosAt(first_after_stop), 6e6 + 0.5e6, 1e-3);
  // Low notes on the left: C4 on key 1 (library channel 11), C5 on key 5 (library channel 14).
  EXPECT_GT(per_channel[11], 0);
  EXPECT_GT(per_channel[14], 0);
}

}  // namespace
}  // namespace tam
