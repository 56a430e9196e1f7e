/*
 * Checks songs both ways: the shipped ones must pass the song file check and hold music that the
 * MIDI reader takes, while random bytes must fail, bare as well as wrapped in a well-formed
 * container. The noise comes from a fixed seed, so a failing round repeats with the same bytes.
 */
#include "song/song_file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "res/pack_writer.h"
#include "support/shipped_content.h"
#include "song/tam_format.h"
#include "sound/smf_reader.h"

namespace tam {
namespace {


using testing_support::ShippedSongs;

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(SongFileCheckTest, EveryShippedSongIsASongWithMusicTheEngineReads) {
  const std::vector<std::string> songs = ShippedSongs();
  ASSERT_GE(songs.size(), 8u) << "the build makes the songs into " << TAMBALA_DATA_DIR << "/Album";
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    const auto bytes = platform::ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    const SongFileCheck check = CheckSongFile(*bytes);
    ASSERT_TRUE(check.IsSong()) << check.fault;
    // The check hands out views into the caller's buffer, with the music running to the file's
    // last byte, so bytes must outlive check.
    EXPECT_EQ(check.info.data(), bytes->data() + kInfoDataOffset);
    EXPECT_EQ(check.midi.data() + check.midi.size(), bytes->data() + bytes->size());
    std::string error;
    EXPECT_TRUE(ReadStandardMidiFile(check.midi, &error)) << error;
  }
}

TEST(SongFileCheckTest, RandomBytesAreNeverASongEvenInsideAGoodContainer) {
  std::mt19937 random(20240611);
  const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 3, 0};
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    const size_t size = 1 + random() % 60000;
    EXPECT_FALSE(CheckSongFile(RandomBytes(random, size)).IsSong());
    // The container is right, the info block is noise.
    std::vector<uint8_t> song;
    ASSERT_TRUE(res::BuildContainer({{"inf", RandomBytes(random, size)}, {"mid", midi}}, 16, song));
    const SongFileCheck check = CheckSongFile(song);
    EXPECT_FALSE(check.IsSong());
    // rfind with position 0 is a starts-with test; "it" matches faults that open with "it" as well
    // as "its".
    EXPECT_EQ(check.fault.rfind("it", 0), 0u) << check.fault;
  }
}

}  // namespace
}  // namespace tam
