/*
 * Checks DecodeSound and DecodeSoundFile against files written on the spot in libsndfile formats.
 * One float tone is the common source: a test writes it in some format, decodes the file, unpacks
 * the returned bytes with Samples and compares them with the same tone converted by Reference.
 * Further tests cover special float values, surplus channels, input that must be refused with a
 * message, and cancelling.
 */
#include "platform/sound_decoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "res/temp_directory.h"
#include "support/sound_files.h"

namespace tam::platform {
namespace {

using testing_support::Tone;
using testing_support::WriteSoundFile;

// Joins the decoder's byte pairs, low byte first, into signed samples: 0x00 0x80 gives 32768,
// which the cast turns into -32768. Channels stay interleaved, and an odd last byte would be
// dropped by the division.
std::vector<int16_t> Samples(const DecodedSound& sound) {
  std::vector<int16_t> out(sound.bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(sound.bytes[2 * i] | (sound.bytes[2 * i + 1] << 8));
  }
  return out;
}

// The tone as 16-bit samples, full scale 1.0 = 32768: what every kind must decode to.
std::vector<int16_t> Reference(const std::vector<float>& tone) {
  std::vector<int16_t> out;
  // Holds only for tones below full scale: 0.5 becomes 16384, but 1.0 would become 32768, one more
  // than int16_t can hold.
  for (float x : tone) out.push_back(static_cast<int16_t>(std::lround(x * 32768.0)));
  return out;
}

TEST(SoundDecoderTest, EveryKindOfTheSameSoundDecodesToTheSameSamples) {
  struct Case {
    const char* name;
    int format;
    int channels;
    int rate;
    int max_error;     // largest difference from the reference, in 16-bit steps
    double rms_error;  // root-mean-square difference, in 16-bit steps
  };
  // The allowed error follows from the format. One 8-bit step is 256 steps of 16 bits, hence 257
  // with one more for rounding, while formats of 16 bits and up may be off only by rounding.
  const Case cases[] = {
      {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, 257, 150},
      {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1, 1},
      {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 1, 1},
      {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 22050, 1, 1},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000, 1, 1},
      {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 8000, 1, 1},
      {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 32000, 1, 1},
      {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 1, 1},
      {"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 48000, 1, 1},
      // A lossy codec: near the reference throughout, closer still on average.
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 1200, 250},
  };
  res::TempDirectory dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A quarter of a second, rounded down: 11025 Hz gives 2756 frames. A frame holds one sample
    // per channel, so 44100 Hz stereo gives 11025 frames and 22050 samples.
    const int frames = c.rate / 4;
    const std::vector<float> tone = Tone(c.channels, c.rate, frames);
    const std::string path = dir.Path() + c.name;
    ASSERT_TRUE(WriteSoundFile(path, c.format, c.channels, c.rate, tone));
    std::string error;
    const auto sound = DecodeSoundFile(path, &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->format.channels, c.channels);
    EXPECT_EQ(sound->format.bits, 16);
    EXPECT_EQ(sound->format.rate, c.rate);
    const std::vector<int16_t> got = Samples(*sound);
    const std::vector<int16_t> want = Reference(tone);
    // Must stop the test on a mismatch, because the loop below uses got's index for want as well.
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    double squares = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int difference = std::abs(got[i] - want[i]);
      worst = std::max(worst, difference);
      // Converted to double before multiplying, since the square of a difference above 46340 would
      // overflow int.
      squares += double(difference) * difference;
    }
    EXPECT_LE(worst, c.max_error);
    EXPECT_LE(std::sqrt(squares / got.size()), c.rms_error);
  }
}

// Damaged float data: NaN has no sample and becomes silence; infinities clip to full scale.
TEST(SoundDecoderTest, FloatDataThatIsNoNumberIsSilence) {
  res::TempDirectory dir;
  const std::vector<float> data = {std::nanf(""), 0.5f, -INFINITY, INFINITY};
  ASSERT_TRUE(WriteSoundFile(dir.Path() + "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, data));
  const auto sound = DecodeSoundFile(dir.Path() + "nan.wav");
  ASSERT_TRUE(sound);
  // The 16-bit range is lopsided, so the two infinities land on -32768 and 32767, while 0.5 scales
  // to 16384 as in Reference.
  EXPECT_EQ(Samples(*sound), (std::vector<int16_t>{0, 16384, -32768, 32767}));
}

TEST(SoundDecoderTest, MoreThanTwoChannelsKeepTheFirstTwo) {
  res::TempDirectory dir;
  const std::vector<float> tone = Tone(4, 8000, 800);
  ASSERT_TRUE(WriteSoundFile(dir.Path() + "quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 8000, tone));
  const auto sound = DecodeSoundFile(dir.Path() + "quad.wav");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->format.channels, 2);
  const std::vector<int16_t> got = Samples(*sound);
  const std::vector<int16_t> want = Reference(tone);
  ASSERT_EQ(got.size(), 2u * 800);
  for (size_t f = 0; f < 800; ++f) {
    // Frame f starts at 2 * f in the stereo result but at 4 * f in the four-channel reference:
    // frame 10 compares samples 20 and 21 with 40 and 41.
    EXPECT_NEAR(got[2 * f], want[4 * f], 1) << f;
    EXPECT_NEAR(got[2 * f + 1], want[4 * f + 1], 1) << f;
  }
}

TEST(SoundDecoderTest, DataThatIsNoPlayableSoundFailsWithAReason) {
  res::TempDirectory dir;
  // A real WAV cut inside its header, and one at a rate no buffer plays.
  ASSERT_TRUE(WriteSoundFile(dir.Path() + "whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, Tone(1, 8000, 100)));
  std::ifstream in(dir.Path() + "whole.wav", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WriteSoundFile(dir.Path() + "fast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 250000, Tone(1, 250000, 100)));
  std::ifstream fast_in(dir.Path() + "fast.wav", std::ios::binary);
  const std::vector<uint8_t> fast((std::istreambuf_iterator<char>(fast_in)), std::istreambuf_iterator<char>());
  const std::string text = "this is no sound at all, only words";
  // The 20-byte cut keeps the 12-byte RIFF header and the 8 bytes that open the next chunk, but
  // none of its content. The 44-byte cut is the length of a plain PCM WAV header, so no samples
  // follow.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"words", std::vector<uint8_t>(text.begin(), text.end())},
      {"cut header", std::vector<uint8_t>(whole.begin(), whole.begin() + 20)},
      {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 44)},
      {"rate too high", fast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so that a message left by an earlier failure cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(DecodeSound(c.bytes, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(DecodeSoundFile(dir.Path() + "absent.wav", &error));
  EXPECT_EQ(error, "cannot be read");
  // The uncut bytes do decode, which ties the failures of the two shortened copies to the cuts.
  EXPECT_TRUE(DecodeSound(whole));

  // Set before the call starts. The same bytes decoded a moment ago, so the flag alone accounts
  // for the failure and its message.
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(DecodeSound(whole, &error, &cancel));
  EXPECT_EQ(error, "cancelled");
}

}  // namespace
}  // namespace tam::platform
