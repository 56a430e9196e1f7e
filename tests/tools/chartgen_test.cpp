// chartgen makes a chart and its key sounds from a composition: a small composition with a
// tempo change, a stop, held notes and a background part, read back as the game reads charts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "song/bms/bms_channels.h"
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
  // Held for their whole notes; the first one also through the stop at its head; the second
  // one ends with the music.
  EXPECT_EQ(long_notes, (std::multiset<int>{kBar, kBar + 768}));
  EXPECT_EQ(lead_sounds.size(), 5u);
  // The chart starts with an empty measure; section b starts at composition bar 2, measure 3,
  // one quarter note later for the stop at bar 1.
  EXPECT_EQ(first_after_stop, 3 * kBar + 768);
  // Low notes on the left: C4 on key 1 (library channel 11), C5 on key 5 (library channel 14).
  EXPECT_GT(per_channel[11], 0);
  EXPECT_GT(per_channel[14], 0);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// The lead on seven keys with its long notes in either notation, the bass on the turntable: the
// same heads and ends either way, and a seven-key chart whose turntable the game plays.
TEST(ChartgenTest, LongNotesInEitherNotationAndSevenKeys) {
  struct Made {
    std::vector<std::tuple<int, int, int>> notes;  // time, end, library channel of the lead's notes
    std::string text;
    bms::ChartKeys keys = bms::ChartKeys::kFive;
  };
  auto make = [](const char* notation) {
    Made made;
    tools::testing::TempDir dir;
    std::ofstream(dir.Path("tune.tune")) << kComposition;
    std::ofstream(dir.Path("test.chart")) << "composition tune.tune\nchart seven.bme\nformat wav\nprefix s\n"
                                          << "longnotes " << notation << "\n"
                                          << "player lead 11 12 13 14 15 18 19 long=2\nplayer bass 16\n";
    const std::string command = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen --out " + dir.Path("out") + " " +
                                dir.Path("test.chart") + " > " + dir.Path("log.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(dir.Path("out/seven.bme"));
    made.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    KeySoundLibrary library;
    library.Reset();
    if (library.Open(dir.Path("out/seven.bme")) != 0) return made;
    made.keys = library.Keys();
    for (int i = 0; i < library.EventCount(); ++i) {
      const int channel = library.EventChannel(i);
      if (channel != 1 && channel != 3 && channel != bms::kScratchChannel)
        made.notes.emplace_back(library.EventTime(i), library.EventEndTime(i), channel);
    }
    return made;
  };
  const Made pairs = make("pairs");
  const Made lnobj = make("lnobj");
  EXPECT_NE(pairs.text.find("#LNTYPE 1"), std::string::npos);
  EXPECT_EQ(pairs.text.find("#LNOBJ"), std::string::npos);
  EXPECT_NE(lnobj.text.find("#LNOBJ ZZ"), std::string::npos);
  EXPECT_EQ(lnobj.text.find("#LNTYPE"), std::string::npos);
  for (const char* long_channel : {"51:", "52:", "53:", "54:", "55:", "58:", "59:"})
    EXPECT_EQ(lnobj.text.find(long_channel), std::string::npos) << long_channel;
  EXPECT_EQ(pairs.keys, bms::ChartKeys::kSeven);
  EXPECT_EQ(lnobj.keys, bms::ChartKeys::kSeven);
  ASSERT_EQ(pairs.notes.size(), 10u);
  EXPECT_EQ(lnobj.notes, pairs.notes);
  int held = 0;
  std::set<int> channels;
  for (const auto& [time, end, channel] : pairs.notes) {
    held += end > time ? 1 : 0;
    channels.insert(channel);
  }
  EXPECT_EQ(held, 2) << "the whole G4s";
  EXPECT_TRUE(channels.count(18) || channels.count(19)) << "the high notes on keys 6 and 7";
}

}  // namespace
}  // namespace tam
