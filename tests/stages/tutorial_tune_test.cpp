#include "stages/tutorial_tune.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "res/temp_directory.h"
#include "sound/smf_builder.h"

namespace tam {
namespace {

using test::Bytes;
using test::Event;

// Two notes on channel 2 at 96 ticks a quarter: C4 for a quarter from 0, E4 for an eighth
// from beat 2 (its note-off written as a note-on of velocity 0); the file ends at beat 4.
std::string WriteTune(const std::string& dir) {
  const Bytes track = test::Cat({Event(0, {0x91, 60, 90}), Event(96, {0x81, 60, 0}), Event(96, {0x91, 64, 70}),
                                 Event(48, {0x91, 64, 0}), test::EndOfTrack(144)});
  const Bytes file = test::SmfBuilder().Header(0, 1, 96).Track(track).bytes();
  const std::string path = dir + "tune.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

TEST(TutorialTuneTest, ReadsNotesWithTheirLengthsInMusicTicks) {
  res::TempDirectory dir;
  TutorialTune tune;
  ASSERT_TRUE(tune.ReadNotes(WriteTune(dir.Path())));
  ASSERT_EQ(tune.Notes().size(), 2u);
  EXPECT_EQ(tune.Notes()[0].status, 0x91);
  EXPECT_EQ(tune.Notes()[0].note, 60);
  EXPECT_EQ(tune.Notes()[0].velocity, 90);
  EXPECT_EQ(tune.Notes()[0].start, 0);
  EXPECT_EQ(tune.Notes()[0].length, 768);
  EXPECT_EQ(tune.Notes()[1].start, 1536);
  EXPECT_EQ(tune.Notes()[1].length, 384);
  EXPECT_EQ(tune.Length(), 4 * 768);
  EXPECT_FALSE(tune.ReadNotes(dir.Path() + "missing.mid"));
}

TEST(TutorialTuneTest, SendsWhatIsDueWithinTheLookAheadOnceAndStartsAgainAfterTheEnd) {
  res::TempDirectory dir;
  TutorialTune tune;
  ASSERT_TRUE(tune.ReadNotes(WriteTune(dir.Path())));
  std::vector<int32_t> sent;
  auto send = [&](const MusicNote& n) { sent.push_back(n.start); };
  tune.FeedTo(send, -TutorialTune::kLookAhead);  // before the start: nothing is due
  EXPECT_TRUE(sent.empty());
  tune.FeedTo(send, 0);
  EXPECT_EQ(sent, (std::vector<int32_t>{0, 1536}));
  tune.FeedTo(send, 0);
  EXPECT_EQ(sent.size(), 2u) << "a note is sent once";
  tune.FeedTo(send, 3072);  // the second pass, one tune length later, comes into view
  EXPECT_EQ(sent, (std::vector<int32_t>{0, 1536, 3072, 4608}));
  tune.Rewind();
  sent.clear();
  tune.FeedTo(send, 0);
  EXPECT_EQ(sent, (std::vector<int32_t>{0, 1536}));
}

}  // namespace
}  // namespace tam
