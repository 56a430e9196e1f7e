/*
 * Drives the mixer by hand: samples are packed into bytes, written to a buffer that the mixer
 * hands out, played, and pulled back as interleaved stereo floats that can be compared with known
 * values. Time passes only through Render, so each call moves the playing cursors and the sample
 * clock by its frame count, and the order and length of the Render calls decide what a later check
 * sees. The fixture prepares the mixer for 48000 Hz and 256-frame periods before a test creates
 * its first buffer.
 */
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/byte_io.h"

namespace tam::platform {
namespace {

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() { mixer_.Prepare(48000, 256); }

  // A buffer holding `samples` (16-bit, interleaved when stereo).
  SoundBuffer Buffer16(const std::vector<int16_t>& samples, int rate = 48000, int channels = 1) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) PutU16(bytes, static_cast<uint16_t>(s));
    auto buffer = mixer_.CreateBuffer({channels, 16, rate}, static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(buffer.has_value());
    EXPECT_TRUE(buffer->Write(0, bytes));
    return std::move(*buffer);
  }
  std::vector<float> Render(size_t frames) {
    std::vector<float> out(2 * frames, 123.0f);  // garbage: Render must overwrite every value
    mixer_.Render(out.data(), frames);
    return out;
  }
  // Renders in device-sized periods, as the callback would.
  std::vector<float> RenderPeriods(size_t frames) {
    std::vector<float> out(2 * frames);
    for (size_t done = 0; done < frames; done += 256) {
      mixer_.Render(out.data() + 2 * done, std::min<size_t>(256, frames - done));
    }
    return out;
  }

  // Outlives the buffers that the tests hold as locals, since a test body's locals are destroyed
  // before the fixture.
  Mixer mixer_;
};

// Scales by 32767, not 32768, so an amplitude of 1.0 still fits int16_t. A loop is seamless only
// when `frames` covers whole periods, as 22050 frames of 441 Hz at 22050 Hz do (441 periods of 50
// frames).
std::vector<int16_t> Sine(int rate, double hz, double amplitude, size_t frames) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    samples[i] = static_cast<int16_t>(std::lrint(amplitude * 32767.0 *
                                                 std::sin(2.0 * std::numbers::pi * hz * i / rate)));
  }
  return samples;
}

// Compares each left sample with the one before it. Zero counts as positive, so a sine passing +,
// 0, - is counted once and not twice.
int SignChanges(const std::vector<float>& stereo) {
  int changes = 0;
  for (size_t i = 2; i < stereo.size(); i += 2) {
    if ((stereo[i - 2] < 0.0f) != (stereo[i] < 0.0f)) ++changes;
  }
  return changes;
}

float Peak(const std::vector<float>& stereo) {
  float peak = 0.0f;
  for (float v : stereo) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST_F(MixerTest, SilentWithoutPlayingBuffersAndCountsFrames) {
  SoundBuffer stopped = Buffer16(std::vector<int16_t>(100, 10000));
  EXPECT_EQ(Render(300), std::vector<float>(600, 0.0f));
  EXPECT_EQ(mixer_.FramesRendered(), 300u);
}

TEST_F(MixerTest, RateConversionKeepsThePitch) {
  // One second of a 441 Hz sine at 22050 Hz, looped, heard for one second at 48000 Hz:
  // 441 periods, two sign changes each.
  SoundBuffer sine = Buffer16(Sine(22050, 441.0, 0.5, 22050), 22050);
  sine.Play(PlayMode::kLoop);
  const std::vector<float> out = RenderPeriods(48000);
  EXPECT_NEAR(SignChanges(out), 882, 2);
  EXPECT_NEAR(Peak(out), 0.5f, 0.01f);
  // Left and right carry the same mono signal.
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
}

// At 11025 Hz a render of 4800 frames consumes 1102.5 source frames, so the half frame has to
// carry over to the next call. Over 1200 calls a lost or rounded fraction would add up to whole
// frames.
TEST_F(MixerTest, PositionStaysExactOverLongPlays) {
  struct Case {
    int rate;
    uint32_t frames;
  };
  // Two minutes at each rate: the cursor is where exact arithmetic puts it.
  for (const Case c : {Case{22050, 30000}, Case{44100, 7777}, Case{11025, 4096}, Case{96000, 10007}}) {
    SCOPED_TRACE(c.rate);
    SoundBuffer buffer = Buffer16(std::vector<int16_t>(c.frames, 0), c.rate);
    buffer.Play(PlayMode::kLoop);
    const uint64_t seconds = 120;
    std::vector<float> out(2 * 4800);
    for (uint64_t i = 0; i < seconds * 10; ++i) mixer_.Render(out.data(), 4800);
    uint32_t play = 0;
    buffer.GetCurrentPosition(&play, nullptr);
    // The position is in bytes, two per mono 16-bit frame. For 22050 Hz: 2646000 source frames
    // modulo 30000 is 6000, so byte 12000.
    EXPECT_EQ(play, (static_cast<uint64_t>(c.rate) * seconds % c.frames) * 2);
  }
}

TEST_F(MixerTest, AttenuationScalesByTenToTheAttenuationOver2000) {
  SoundBuffer sine = Buffer16(Sine(48000, 1000.0, 0.8, 48000));
  sine.Play(PlayMode::kLoop);
  // 4800 frames hold 100 whole periods of 1000 Hz, so each render meets the same crest and the
  // ratio depends on the volume alone.
  const float full = Peak(Render(4800));
  struct Case {
    int32_t attenuation;
    float ratio;
  };
  // -600 gives 10^-0.3 = 0.501. The final 0 restores the full level, which shows that each setting
  // replaces the last instead of multiplying with it.
  for (const Case c : {Case{-600, 0.501f}, Case{-2000, 0.1f}, Case{-6000, 0.001f}, Case{0, 1.0f}}) {
    SCOPED_TRACE(c.attenuation);
    ASSERT_TRUE(sine.SetVolume(c.attenuation));
    EXPECT_EQ(sine.Volume(), c.attenuation);
    EXPECT_NEAR(Peak(Render(4800)) / full, c.ratio, 0.002f);
  }
  // The formula would leave a factor of 0.00001 here, but the lowest setting has to be exact
  // silence. Values outside -10000 to 0 are refused and leave the volume as it was.
  ASSERT_TRUE(sine.SetVolume(-10000));
  EXPECT_EQ(Peak(Render(480)), 0.0f);
  EXPECT_FALSE(sine.SetVolume(-10001));
  EXPECT_FALSE(sine.SetVolume(1));
  EXPECT_EQ(sine.Volume(), -10000);
}

TEST_F(MixerTest, BuffersSumAndTheSumClips) {
  SoundBuffer quarter = Buffer16(std::vector<int16_t>(1000, 8192));   // 0.25
  SoundBuffer eighth = Buffer16(std::vector<int16_t>(1000, -4096));   // -0.125
  SoundBuffer big = Buffer16(std::vector<int16_t>(1000, 26214));      // 0.8
  quarter.Play(PlayMode::kLoop);
  eighth.Play(PlayMode::kLoop);
  std::vector<float> out = Render(10);
  EXPECT_FLOAT_EQ(out[0], 0.125f);
  EXPECT_FLOAT_EQ(out[19], 0.125f);

  big.Play(PlayMode::kLoop);
  out = Render(10);
  EXPECT_NEAR(out[0], 0.925f, 1e-4f);
  eighth.Stop();
  out = Render(10);
  EXPECT_EQ(out[0], 1.0f);  // 0.25 + 0.8 clipped
  EXPECT_EQ(out[5], 1.0f);

  SoundBuffer low = Buffer16(std::vector<int16_t>(1000, -32768));
  SoundBuffer lower = Buffer16(std::vector<int16_t>(1000, -20000));
  // Left playing, these two would lift the sum of about -1.61 to -0.56, and nothing would clip.
  quarter.Stop();
  big.Stop();
  low.Play(PlayMode::kLoop);
  lower.Play(PlayMode::kLoop);
  out = Render(10);
  EXPECT_EQ(out[0], -1.0f);
}

TEST_F(MixerTest, StereoKeepsItsChannelsAndEightBitIsCentred) {
  SoundBuffer stereo = Buffer16({8192, -16384, 8192, -16384}, 48000, 2);
  stereo.Play(PlayMode::kOnce);
  std::vector<float> out = Render(3);
  EXPECT_EQ(out, (std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f, 0.0f, 0.0f}));

  auto u8 = mixer_.CreateBuffer({1, 8, 48000}, 3);
  ASSERT_TRUE(u8);
  // Unsigned 8-bit samples are centred on 128: 192 gives (192 - 128) / 128 = 0.5 and 0 gives -1.
  // The stereo buffer has already ended and adds nothing.
  ASSERT_TRUE(u8->Write(0, std::vector<uint8_t>{128, 192, 0}));
  u8->Play(PlayMode::kOnce);
  out = Render(4);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f}));
}

TEST_F(MixerTest, OneShotStopsAtItsEndAndReadsPositionZero) {
  SoundBuffer shot = Buffer16(std::vector<int16_t>(100, 16384));
  shot.Play(PlayMode::kOnce);
  const std::vector<float> out = Render(256);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], 0.5f) << i;
  for (size_t i = 100; i < 256; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  EXPECT_FALSE(shot.IsPlaying());
  uint32_t play = 1;
  uint32_t write = 1;
  shot.GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
}

TEST_F(MixerTest, LoopWrapsAndCursorsFollow) {
  SoundBuffer loop = Buffer16(std::vector<int16_t>(100, 1));
  loop.Play(PlayMode::kLoop);
  Render(256);
  uint32_t play = 0;
  uint32_t write = 0;
  loop.GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 56u * 2);
  // The write cursor leads by one period (256 frames) plus one: (56 + 257) % 100 = 13.
  EXPECT_EQ(write, 13u * 2);
  EXPECT_TRUE(loop.IsPlaying());

  loop.Stop();
  // Time passes while the buffer is stopped; its cursor must not move, and the write cursor loses
  // its lead.
  Render(100);
  loop.GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 56u * 2);  // stopping keeps the position
  EXPECT_EQ(write, play);

  // A byte inside a frame rounds down to the frame's start, 198. Offset 200 equals the buffer size
  // and is refused; one frame played from frame 99 then wraps to 0.
  EXPECT_TRUE(loop.SetCurrentPosition(199));  // inside frame 99
  loop.GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 198u);
  EXPECT_FALSE(loop.SetCurrentPosition(200));
  loop.Play(PlayMode::kLoop);
  Render(1);
  loop.GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
}

TEST_F(MixerTest, WritesAndReadsAnyByteRange) {
  auto buffer = mixer_.CreateBuffer({2, 16, 44100}, 11);  // 2 whole frames + 3 bytes
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->Size(), 11u);
  std::vector<uint8_t> expected(11, 0);
  struct Piece {
    uint32_t offset;
    std::vector<uint8_t> bytes;
  };
  // The pieces start and end inside samples and overlap earlier ones; `expected` accumulates them,
  // so a write that touches a neighbouring byte is noticed.
  for (const Piece& p : {Piece{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, Piece{3, {0xAA}},
                         Piece{4, {0xBB, 0xCC, 0xDD}}, Piece{10, {0xEE}}, Piece{0, {}}}) {
    ASSERT_TRUE(buffer->Write(p.offset, p.bytes));
    std::copy(p.bytes.begin(), p.bytes.end(), expected.begin() + p.offset);
    std::vector<uint8_t> back(11);
    ASSERT_TRUE(buffer->Read(0, back));
    EXPECT_EQ(back, expected) << "after writing at " << p.offset;
  }
  EXPECT_FALSE(buffer->Write(10, std::vector<uint8_t>{1, 2}));
  EXPECT_FALSE(buffer->Write(12, {}));
  std::vector<uint8_t> two(2);
  EXPECT_FALSE(buffer->Read(10, two));
}

TEST_F(MixerTest, CreateBufferRefusesWhatItCannotPlay) {
  struct Case {
    PcmFormat format;
    uint32_t bytes;
    bool accepted;
  };
  // A buffer needs at least one whole frame: 3 bytes are too few for 16-bit stereo, which takes 4,
  // while 1 byte is enough for 8-bit mono. 200000 Hz is the highest rate accepted.
  const std::vector<Case> cases = {
      {{1, 8, 8000}, 1, true},         {{2, 16, 48000}, 4, true},      {{2, 16, 48000}, 3, false},
      {{1, 16, 22050}, 0, false},      {{1, 24, 48000}, 300, false},  {{3, 16, 48000}, 600, false},
      {{0, 16, 48000}, 600, false},    {{1, 16, 99}, 600, false},     {{1, 16, 200001}, 600, false},
      {{1, 16, 200000}, 600, true},    {{1, 8, 22050}, Mixer::kMaxBufferBytes + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.format.channels << " ch " << c.format.bits << " bit "
                                      << c.format.rate << " Hz " << c.bytes << " bytes");
    EXPECT_EQ(mixer_.CreateBuffer(c.format, c.bytes).has_value(), c.accepted);
  }
  // Each accepted buffer was a temporary, gone at the end of its statement.
  EXPECT_EQ(mixer_.BufferCount(), 0);
}

TEST_F(MixerTest, SlotsRunOutAndComeBack) {
  std::vector<SoundBuffer> buffers;
  for (int i = 0; i < Mixer::kMaxBuffers; ++i) {
    auto buffer = mixer_.CreateBuffer({1, 8, 8000}, 4);
    ASSERT_TRUE(buffer) << i;
    buffers.push_back(std::move(*buffer));
  }
  EXPECT_FALSE(mixer_.CreateBuffer({1, 8, 8000}, 4));
  // Frees one slot out of the middle; the buffer created next is a temporary and gives it back at
  // once. Clearing the vector then destroys an already released handle too, and the count must
  // still come out at 0.
  buffers[7].Release();
  EXPECT_FALSE(buffers[7]);
  EXPECT_TRUE(mixer_.CreateBuffer({1, 8, 8000}, 4));
  buffers.clear();
  EXPECT_EQ(mixer_.BufferCount(), 0);
}

TEST_F(MixerTest, MovedHandleKeepsTheBuffer) {
  SoundBuffer a = Buffer16(std::vector<int16_t>(10, 16384));
  SoundBuffer b = std::move(a);
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  b.Play(PlayMode::kLoop);
  EXPECT_EQ(Render(1)[0], 0.5f);
  a = std::move(b);
  EXPECT_EQ(mixer_.BufferCount(), 1);
  a.Release();
  EXPECT_EQ(mixer_.BufferCount(), 0);
}

// A music source that adds a constant and remembers the clock it was given.
class ConstantSource final : public AudioSource {
 public:
  void RenderAdd(float* out, size_t frames, int rate, uint64_t first_frame) override {
    for (size_t i = 0; i < 2 * frames; ++i) out[i] += 0.125f;
    last_rate = rate;
    first_frames.push_back(first_frame);
  }
  int last_rate = 0;
  std::vector<uint64_t> first_frames;
};

TEST_F(MixerTest, MusicSourceIsMixedUnderTheBuffersOnTheSampleClock) {
  ConstantSource music;
  mixer_.SetMusicSource(&music);
  SoundBuffer quarter = Buffer16(std::vector<int16_t>(1000, 8192));
  quarter.Play(PlayMode::kLoop);
  EXPECT_FLOAT_EQ(Render(100)[0], 0.375f);
  Render(50);
  EXPECT_EQ(music.first_frames, (std::vector<uint64_t>{0, 100}));
  EXPECT_EQ(music.last_rate, 48000);
  // `music` is a local and is destroyed before the fixture's mixer, so it is detached while still
  // alive. From here on it is no longer called.
  mixer_.SetMusicSource(nullptr);
  EXPECT_FLOAT_EQ(Render(10)[0], 0.25f);
  EXPECT_EQ(music.first_frames.size(), 2u);
}

}  // namespace
}  // namespace tam::platform
