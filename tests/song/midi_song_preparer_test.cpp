// The worker that compiles MIDI files into the song cache: in list order, stopped between two
// files with every cache entry whole, going on from the next file when started again.
#include "song/midi_song_preparer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_io.h"
#include "support/file_inspection.h"
#include "support/small_midi_song.h"
#include "support/worker_gate.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

// Drives a MidiSongPreparer over small MIDI files in a temporary folder and checks what it hands
// over and what it leaves in the cache. Files writes the inputs, the test starts the worker, and
// Take or TakeUntil collects the results on the test's thread. Tests that need to hold the worker
// pass Gate, which makes it wait in gate_ until Allow lets files through; the others let it run
// free. The gate's function captures the fixture, so a preparer made with it must end before the
// fixture does.
class MidiSongPreparerTest : public ::testing::Test {
 protected:
  // Writes the MIDI files `names` ("name.mid" titled "Song <name>"; "broken" is no MIDI file).
  std::vector<std::string> Files(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      const std::string path = dir_.Path(name + ".mid");
      // The four bytes of "broken" are the header's signature with nothing after it, which gives
      // the fault about a file ending inside the header.
      platform::WriteFileAtomically(path, name == "broken" ? std::vector<uint8_t>{'M', 'T', 'h', 'd'}
                                                           : testing_support::SmallMidiSong("Song " + name));
      paths.push_back(path);
    }
    return paths;
  }
  std::string Cache() const { return dir_.Path("cache/songs/"); }
  std::vector<std::string> CacheFiles() const { return testing_support::FileNames(Cache()); }
  MidiSongPreparer::Gate Gate() {
    return [this](std::stop_token stop) { gate_.Pass(stop); };
  }
  // Takes until `count` files are taken in all (the worker runs free).
  static std::vector<MidiSongPreparer::Prepared> TakeUntil(MidiSongPreparer& preparer, size_t count) {
    // Taken() also counts files taken before this call, so the result can hold fewer than `count`:
    // with one taken earlier, a count of 3 returns two. A count above the number of files would
    // never return.
    std::vector<MidiSongPreparer::Prepared> taken;
    while (preparer.Taken() < count) {
      for (auto& p : preparer.Take()) taken.push_back(std::move(p));
      std::this_thread::yield();
    }
    return taken;
  }

  tools::testing::TempDir dir_;
  testing_support::WorkerGate gate_;
};

TEST_F(MidiSongPreparerTest, EveryFileIsPreparedInListOrderWithItsSongOrWhyItHasNone) {
  MidiSongPreparer preparer(Files({"one", "broken", "two"}), Cache(), nullptr);
  EXPECT_FALSE(preparer.Running()) << "nothing before Start";
  EXPECT_TRUE(preparer.Take().empty());
  preparer.Start();
  const auto taken = TakeUntil(preparer, 3);
  ASSERT_EQ(taken.size(), 3u);
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].index, i);
  ASSERT_NE(taken[0].made.entry, nullptr);
  EXPECT_EQ(taken[0].made.entry->title, "Song one");
  EXPECT_EQ(taken[0].made.entry->path, dir_.Path("one.mid"));
  // A file without a song is still handed over and keeps its index, so three files give three
  // results.
  EXPECT_EQ(taken[1].made.entry, nullptr);
  EXPECT_EQ(taken[1].made.song.fault, "not a Standard MIDI File: the file ends inside the header");
  ASSERT_NE(taken[2].made.entry, nullptr);
  EXPECT_EQ(taken[2].made.entry->title, "Song two");
  EXPECT_TRUE(preparer.Finished());
  EXPECT_FALSE(preparer.Running()) << "the worker ends with the last file taken";
}

TEST_F(MidiSongPreparerTest, AStopBetweenTwoFilesLeavesWholeEntriesAndTheNextStartGoesOnFromThere) {
  MidiSongPreparer preparer(Files({"one", "two", "three"}), Cache(), nullptr, Gate());
  preparer.Start();
  gate_.Allow(1);
  gate_.AwaitWorker();  // "one" is done, the worker waits before "two"
  auto taken = preparer.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].made.entry->title, "Song one");

  preparer.Stop();  // while the worker is held: it goes without compiling
  EXPECT_FALSE(preparer.Running());
  const std::vector<std::string> files = CacheFiles();
  // The folder's whole listing is counted, so a half-written file left by the stop would make it
  // two.
  ASSERT_EQ(files.size(), 1u) << "one song, and no temporary file";
  EXPECT_TRUE(files[0].ends_with(".tam")) << files[0];

  preparer.Start();
  gate_.Allow(2);
  taken = TakeUntil(preparer, 3);
  ASSERT_EQ(taken.size(), 2u);
  // Indexes keep to the constructor's list across a restart: "two" is 1, not 0.
  EXPECT_EQ(taken[0].index, 1u);
  EXPECT_EQ(taken[0].made.entry->title, "Song two");
  EXPECT_EQ(taken[1].made.entry->title, "Song three");
  // One pass before the stop and two after it; the wait that the stop ended counts as none.
  EXPECT_EQ(gate_.Passed(), 3) << "no file is compiled twice";
  EXPECT_EQ(CacheFiles().size(), 3u);
  preparer.Start();
  EXPECT_FALSE(preparer.Running()) << "nothing is left to prepare";
}

TEST_F(MidiSongPreparerTest, EndingWhileTheWorkerIsHeldStopsIt) {
  {
    MidiSongPreparer preparer(Files({"one"}), Cache(), nullptr, Gate());
    preparer.Start();
    gate_.AwaitWorker();
    EXPECT_TRUE(preparer.Running());
  }
  // Allow is never called, so leaving the block above has to end the held worker through the
  // preparer's destructor alone, before "one" is compiled.
  EXPECT_EQ(gate_.Passed(), 0);
  EXPECT_TRUE(CacheFiles().empty());
}

}  // namespace
}  // namespace tam
