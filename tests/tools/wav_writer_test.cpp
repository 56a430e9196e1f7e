/*
 * Checks the WAV encoder at three levels: the exact bytes of the header and samples, the
 * conversion from float to 16 bits, and the file on disk. The last test relies on the first two,
 * since it compares the file with what EncodeWav16 and ToPcm16 return in memory.
 */
#include "audio/wav_writer.h"

#include <gtest/gtest.h>

#include "platform/byte_io.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

// Needs at least four bytes from `at`; the size assertion in the header test guarantees them.
std::string Tag(std::span<const uint8_t> bytes, size_t at) {
  return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

TEST(WavWriterTest, HeaderDescribesPcmData) {
  struct Case {
    int channels;
    int rate;
    std::vector<int16_t> samples;
  };
  const Case cases[] = {
      {2, 22050, {0, 1, -1, 32767, -32768, 256}},
      {1, 44100, {100, -100, 7}},
      {2, 44100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
    const auto wav = EncodeWav16(c.samples, c.channels, c.rate);
    const uint32_t data_bytes = static_cast<uint32_t>(c.samples.size() * 2);
    // Six samples give 12 data bytes, so 56 in all and a RIFF size of 48. Stops here on a
    // mismatch, because the reads below dereference without checking.
    ASSERT_EQ(wav.size(), 44 + data_bytes);
    platform::ByteReader in(wav);
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    in.Seek(4);
    EXPECT_EQ(*in.U32(), 36 + data_bytes) << "RIFF size counts everything after it";
    EXPECT_EQ(Tag(wav, 8), "WAVE");
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    // The reads from here run on without a seek, so their order and widths must follow the layout:
    // 20 bytes, ending at the "data" tag at 36.
    in.Seek(16);
    EXPECT_EQ(*in.U32(), 16u);
    EXPECT_EQ(*in.U16(), 1) << "PCM";
    EXPECT_EQ(*in.U16(), c.channels);
    EXPECT_EQ(*in.U32(), static_cast<uint32_t>(c.rate));
    EXPECT_EQ(*in.U32(), static_cast<uint32_t>(c.rate * c.channels * 2)) << "bytes a second";
    EXPECT_EQ(*in.U16(), c.channels * 2) << "block align";
    EXPECT_EQ(*in.U16(), 16) << "bits a sample";
    EXPECT_EQ(Tag(wav, 36), "data");
    in.Seek(40);
    EXPECT_EQ(*in.U32(), data_bytes);
    for (int16_t s : c.samples) EXPECT_EQ(static_cast<int16_t>(*in.U16()), s);
  }
}

TEST(WavWriterTest, SamplesRoundAndClamp) {
  const std::vector<float> in = {0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 0.75f / 32767.0f, 0.25f / 32767.0f, -0.25f};
  // The scale is 32767 both ways, so -1.0 gives -32767 and only clamping reaches -32768. 0.5
  // becomes 16383.5 and rounds up to 16384.
  const std::vector<int16_t> expected = {0, 32767, -32767, 32767, -32768, 16384, 1, 0, -8192};
  EXPECT_EQ(ToPcm16(in), expected);
}

TEST(WavWriterTest, WritesTheEncodedFile) {
  testing::TempDir dir;
  AudioBuffer buffer;
  buffer.sample_rate = 22050;
  buffer.channels = 1;
  buffer.samples = {0.0f, 0.5f, -0.5f};
  const std::string path = dir.Path("blip.wav");
  ASSERT_TRUE(WriteWav16(path, buffer));
  auto bytes = platform::ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, EncodeWav16(ToPcm16(buffer.samples), 1, 22050));

  // Three samples still fill one whole frame of three channels, so a partial frame can't be the
  // cause of the refusal.
  buffer.channels = 3;
  EXPECT_FALSE(WriteWav16(dir.Path("odd.wav"), buffer)) << "only mono and stereo";
}

}  // namespace
}  // namespace tam::tools
