#include "sound/wave_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <memory>
#include <vector>

#include "platform/audio_device.h"
#include "platform/trace.h"
#include "sound/ear_ds.h"
#include "sound/wav_fixture.h"

namespace tam {
namespace {

using test::IndexSamples16;
using test::MakeWav;
using test::WavParams;

// An engine on an offline device: the test moves the audio clock by pulling frames.
class WaveSoundTest : public ::testing::Test {
 protected:
  WaveSoundTest() {
    auto device = platform::AudioDevice::OpenOffline({48000, 256});
    device_ = device.get();
    engine_ = std::make_unique<CEarDS>(std::move(device));
  }

  std::string WriteWav(const std::string& name, const WavParams& params, const std::vector<uint8_t>& data) {
    return folder_.Write(name, MakeWav(params, data));
  }
  std::vector<uint8_t> BufferBytes(const CWaveSound& sound, uint32_t offset, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(sound.Buffer().Read(offset, bytes));
    return bytes;
  }
  // Left channel of `frames` pulled frames.
  std::vector<float> PullLeft(size_t frames) {
    const std::vector<float> stereo = device_->PullFrames(frames);
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i) left[i] = stereo[2 * i];
    return left;
  }

  test::TempFolder folder_;
  platform::AudioDevice* device_ = nullptr;
  std::unique_ptr<CEarDS> engine_;
};

float Level(uint16_t sample) { return static_cast<float>(static_cast<int16_t>(sample)) / 32768.0f; }

// Streamed test data: 16-bit mono at the device rate, so one output frame is one source frame.
// 29576 samples = 59152 bytes: the data ends 10000 bytes into the first refilled half.
constexpr size_t kStreamSamples = 29576;
constexpr uint32_t kHalf = 24576;

struct BadWav {
  const char* name;
  std::vector<uint8_t> bytes;
  bool traces_load_error;
};

TEST_F(WaveSoundTest, BadFilesLoadAsEmptySounds) {
  const std::vector<uint8_t> data = IndexSamples16(100);
  auto with = [&data](auto change) {
    WavParams params;
    change(params);
    return MakeWav(params, data);
  };
  std::vector<uint8_t> not_wave = MakeWav({}, data);
  std::memcpy(not_wave.data() + 8, "AVI ", 4);
  std::vector<uint8_t> truncated = MakeWav({}, data);
  truncated.resize(truncated.size() - 50);
  std::vector<uint8_t> header_only = MakeWav({}, data);
  header_only.resize(20);
  std::vector<uint8_t> no_data = MakeWav({}, {});
  no_data.resize(no_data.size() - 8);  // drops the empty data chunk's header

  const std::vector<BadWav> cases = {
      {"empty.wav", {}, true},
      {"text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', ' ', '!', '!'}, true},
      {"not_wave.wav", not_wave, true},
      {"float.wav", with([](WavParams& s) { s.format_tag = 3; s.bits = 32; }), true},
      {"extensible.wav", with([](WavParams& s) { s.format_tag = 0xFFFE; s.fmt_bytes = 40; }), true},
      {"short_fmt.wav", with([](WavParams& s) { s.fmt_bytes = 14; }), true},
      {"fmt_past_end.wav", with([](WavParams& s) { s.fmt_size_claim = 0xFFFFFFF0u; }), true},
      {"truncated.wav", truncated, true},
      {"header_only.wav", header_only, true},
      {"no_data_chunk.wav", no_data, true},
      {"absurd_data.wav", with([](WavParams& s) { s.data_size_claim = 0xFFFFFFF0u; }), true},
      // Read whole, but no buffer takes them: they fail without the load error line.
      {"zero_data.wav", MakeWav({}, {}), false},
      {"24bit.wav", with([](WavParams& s) { s.bits = 24; }), false},
      {"six_channels.wav", with([](WavParams& s) { s.channels = 6; }), false},
      {"rate_zero.wav", with([](WavParams& s) { s.rate = 0; }), false},
  };
  for (const BadWav& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.Write(c.name, c.bytes);
    for (bool stream : {false, true}) {
      platform::TraceCapture trace;
      CWaveSound sound(*engine_);
      EXPECT_FALSE(sound.Load(path, stream, true));
      EXPECT_FALSE(sound.IsLoaded());
      EXPECT_TRUE(sound.Samples().empty());
      EXPECT_FALSE(sound.IsLooped());
      EXPECT_EQ(sound.CurrentHalf(), 1);
      EXPECT_FALSE(sound.Play());
      EXPECT_FALSE(sound.Poll());
      EXPECT_TRUE(trace.Contains("Loading <" + path + ">\n"));
      EXPECT_EQ(trace.Contains("Load Wav Error\n"), c.traces_load_error);
    }
  }
  EXPECT_EQ(device_->GetMixer().BufferCount(), 0);

  platform::TraceCapture trace;
  CWaveSound missing(*engine_);
  EXPECT_FALSE(missing.Load(folder_.Path() + "/missing.wav", false, false));
  EXPECT_TRUE(trace.Contains("Load Wav Error\n"));
}

TEST_F(WaveSoundTest, ChunksInAnyOrderAndOddSizesAreRead) {
  WavParams params;
  params.data_before_fmt = true;
  params.bits = 8;
  const std::vector<uint8_t> data = {0, 64, 128, 200, 255};  // odd size: padded on disk
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("odd.wav", params, data), false, false));
  EXPECT_EQ(sound.DataSize(), 5u);
  EXPECT_EQ(BufferBytes(sound, 0, 5), data);
}

TEST_F(WaveSoundTest, StreamFlagOnlyStreamsDataAboveTheBufferSize) {
  struct Case {
    uint32_t bytes;
    bool streamed;
    uint32_t buffer_size;
  };
  for (const Case c : {Case{1000, false, 1000}, Case{49152, false, 49152}, Case{49154, true, 49152}}) {
    SCOPED_TRACE(c.bytes);
    const std::vector<uint8_t> data = IndexSamples16(c.bytes / 2);
    CWaveSound sound(*engine_);
    ASSERT_TRUE(sound.Load(WriteWav("s.wav", {}, data), true, true));
    EXPECT_EQ(sound.IsStreamed(), c.streamed);
    EXPECT_EQ(sound.BufferSize(), c.buffer_size);
    EXPECT_EQ(sound.HalfSize(), c.buffer_size / 2);
    EXPECT_EQ(sound.BytesRead(), c.buffer_size);
    EXPECT_EQ(sound.Buffer().Size(), c.buffer_size);
    const std::vector<uint8_t> head(data.begin(), data.begin() + c.buffer_size);
    EXPECT_EQ(std::vector<uint8_t>(sound.Samples().begin(), sound.Samples().end()), head);
    EXPECT_EQ(BufferBytes(sound, 0, c.buffer_size), head);
  }
}

TEST_F(WaveSoundTest, SetVolumeClampsAndAppliesTheCurve) {
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("v.wav", {}, IndexSamples16(64)), false, false));
  struct Case {
    double asked;
    double stored;
    int32_t attenuation;
  };
  for (const Case c : {Case{150, 100, 0}, Case{-5, 0, -6000}, Case{50, 50, -1000}, Case{25, 25, -2000},
                       Case{100, 100, 0}, Case{0, 0, -6000}}) {
    SCOPED_TRACE(c.asked);
    sound.SetVolume(c.asked);
    EXPECT_EQ(sound.Volume(), c.stored);
    EXPECT_EQ(sound.Buffer().Volume(), c.attenuation);
  }
}

TEST_F(WaveSoundTest, LoadTakesTheMasterVolumeAndEmptySoundsKeepTheirVolume) {
  engine_->ChangeVolume(-50);
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("v.wav", {}, IndexSamples16(64)), false, false));
  EXPECT_EQ(sound.Volume(), 50);
  EXPECT_EQ(sound.Buffer().Volume(), -1000);

  CWaveSound empty(*engine_);
  empty.SetVolume(30);
  EXPECT_EQ(empty.Volume(), 30);
  sound.Unload();
  EXPECT_EQ(sound.Volume(), 100);
  EXPECT_FALSE(sound.IsLoaded());
  EXPECT_EQ(device_->GetMixer().BufferCount(), 0);
}

TEST_F(WaveSoundTest, LoopedStreamContinuesWithTheDataStartInTheSameHalf) {
  const std::vector<uint8_t> data = IndexSamples16(kStreamSamples);
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("loop.wav", {}, data), true, true));
  ASSERT_TRUE(sound.IsStreamed());
  ASSERT_TRUE(sound.Play());

  // First half playing: nothing to refill yet.
  device_->PullFrames(1000);
  EXPECT_FALSE(sound.Poll());
  EXPECT_EQ(sound.CurrentHalf(), 1);
  EXPECT_EQ(sound.BytesRead(), 49152u);

  // Into the second half: the first half gets the last 10000 bytes, then the data's start.
  device_->PullFrames(kHalf / 2);
  EXPECT_FALSE(sound.Poll());
  EXPECT_EQ(sound.CurrentHalf(), 0);
  EXPECT_EQ(sound.BytesRead(), kHalf - 10000);
  std::vector<uint8_t> expected(data.begin() + 49152, data.end());
  expected.insert(expected.end(), data.begin(), data.begin() + (kHalf - 10000));
  EXPECT_EQ(BufferBytes(sound, 0, kHalf), expected);
  EXPECT_EQ(std::vector<uint8_t>(sound.Samples().begin(), sound.Samples().begin() + kHalf), expected);

  // What is heard after the wrap: data samples 24576.. then 0.. without a gap.
  // The buffer holds kHalf frames (two halves of 2-byte frames); it wraps `wrap` frames on.
  const size_t wrap = kHalf - (1000 + kHalf / 2);
  std::vector<float> heard = PullLeft(wrap + 12000);
  for (size_t j = 0; j < 12000; ++j) {
    const uint16_t sample = j < 5000 ? static_cast<uint16_t>(24576 + j) : static_cast<uint16_t>(j - 5000);
    ASSERT_FLOAT_EQ(heard[wrap + j], Level(sample)) << "frame " << j << " after the wrap";
  }

  // Next refill goes to the second half and follows on from where the data stands.
  EXPECT_FALSE(sound.Poll());
  EXPECT_EQ(sound.CurrentHalf(), 1);
  const std::vector<uint8_t> next(data.begin() + (kHalf - 10000), data.begin() + (2 * kHalf - 10000));
  EXPECT_EQ(BufferBytes(sound, kHalf, kHalf), next);
  EXPECT_EQ(sound.EndCount(), 0);
}

TEST_F(WaveSoundTest, StreamWhoseDataEndsOnAHalfLoopsWhole) {
  // 73728 bytes = three halves: the second refill finds no data left and starts again at 0.
  const std::vector<uint8_t> data = IndexSamples16(3 * kHalf / 2);
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("loop3.wav", {}, data), true, true));
  ASSERT_TRUE(sound.Play());
  device_->PullFrames(kHalf / 2 + 10);
  sound.Poll();  // first half := bytes 49152..73728
  EXPECT_EQ(BufferBytes(sound, 0, kHalf), std::vector<uint8_t>(data.begin() + 2 * kHalf, data.end()));
  device_->PullFrames(kHalf / 2);
  sound.Poll();  // second half := bytes 0..24576
  EXPECT_EQ(BufferBytes(sound, kHalf, kHalf), std::vector<uint8_t>(data.begin(), data.begin() + kHalf));
  EXPECT_EQ(sound.BytesRead(), kHalf);
  EXPECT_FALSE(sound.IsFinished());
}

// Polls once per 800 frames (a 60 Hz frame at 48 kHz) until Poll answers 1 or `limit` frames.
struct PollRun {
  std::vector<float> heard;
  int polls_until_finished = -1;
};
PollRun PollUntilFinished(platform::AudioDevice& device, CWaveSound& sound, size_t limit) {
  PollRun run;
  for (int poll = 0; run.heard.size() < limit; ++poll) {
    const std::vector<float> stereo = device.PullFrames(800);
    for (size_t i = 0; i < 800; ++i) run.heard.push_back(stereo[2 * i]);
    if (sound.Poll()) {
      run.polls_until_finished = poll;
      break;
    }
  }
  return run;
}

TEST_F(WaveSoundTest, StreamWithoutLoopPlaysItsDataThenSilenceThenStops) {
  const std::vector<uint8_t> data = IndexSamples16(kStreamSamples);
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("once.wav", {}, data), true, false));
  ASSERT_TRUE(sound.Play());
  const PollRun run = PollUntilFinished(*device_, sound, 20 * kHalf);
  ASSERT_GE(run.polls_until_finished, 0) << "never finished";

  // The whole data is heard once, in order, then only silence.
  ASSERT_GT(run.heard.size(), kStreamSamples);
  for (size_t i = 0; i < kStreamSamples; ++i) ASSERT_FLOAT_EQ(run.heard[i], Level(static_cast<uint16_t>(i))) << i;
  for (size_t i = kStreamSamples; i < run.heard.size(); ++i) ASSERT_EQ(run.heard[i], 0.0f) << i;
  // The first silent refill comes when the half with the last data starts (the buffer's
  // wrap at kHalf frames), then one per half: the sixth passes the end count of 5 and is seen
  // by the first poll after its half starts.
  const size_t sixth_half_starts = kHalf + 5 * (kHalf / 2);
  EXPECT_GT(run.heard.size(), sixth_half_starts);
  EXPECT_LE(run.heard.size(), sixth_half_starts + 800);

  EXPECT_TRUE(sound.IsFinished());
  EXPECT_FALSE(sound.Buffer().IsPlaying());
  EXPECT_EQ(sound.EndCount(), 0);
  EXPECT_FALSE(sound.IsLooped());
  EXPECT_EQ(BufferBytes(sound, 0, 2 * kHalf), std::vector<uint8_t>(2 * kHalf, 0));
  EXPECT_TRUE(sound.Poll());
  EXPECT_EQ(device_->PullFrames(256), std::vector<float>(512, 0.0f));
}

TEST_F(WaveSoundTest, TruncatedStreamEndsEvenWhenLooped) {
  // The data chunk claims 100000 bytes; the file holds 60000 of them.
  const std::vector<uint8_t> data = IndexSamples16(30000);
  WavParams params;
  params.data_size_claim = 100000;
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("cut.wav", params, data), true, true));
  ASSERT_TRUE(sound.Play());
  const PollRun run = PollUntilFinished(*device_, sound, 20 * kHalf);
  ASSERT_GE(run.polls_until_finished, 0) << "never finished";
  for (size_t i = 0; i < 30000; ++i) ASSERT_FLOAT_EQ(run.heard[i], Level(static_cast<uint16_t>(i))) << i;
  for (size_t i = 30000; i < run.heard.size(); ++i) ASSERT_EQ(run.heard[i], 0.0f) << i;
  EXPECT_FALSE(sound.IsLooped());
  EXPECT_FALSE(sound.Buffer().IsPlaying());
}

TEST_F(WaveSoundTest, OneShotIsFinishedAfterFivePollsAtPositionZero) {
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("shot.wav", {}, IndexSamples16(1000)), false, false));
  EXPECT_FALSE(sound.Poll());  // not playing yet
  ASSERT_TRUE(sound.Play());
  device_->PullFrames(500);
  EXPECT_FALSE(sound.Poll());
  EXPECT_EQ(sound.PlayCursor(), 1000u);
  EXPECT_EQ(sound.EndCount(), 0);

  device_->PullFrames(600);  // past the end: the buffer stops and reads position 0
  EXPECT_FALSE(sound.Buffer().IsPlaying());
  for (int poll = 1; poll <= 4; ++poll) {
    EXPECT_FALSE(sound.Poll()) << poll;
    EXPECT_EQ(sound.EndCount(), poll);
  }
  EXPECT_TRUE(sound.Poll());
  EXPECT_TRUE(sound.Poll());

  // It stays loaded and plays again from its start.
  ASSERT_TRUE(sound.Play());
  std::vector<float> heard = PullLeft(3);
  EXPECT_FLOAT_EQ(heard[1], Level(1));
  EXPECT_FLOAT_EQ(heard[2], Level(2));
}

// A paused sound waits where it is and plays on from there; one played from a moment starts
// with the sample of that moment; a moment past its end plays nothing.
TEST_F(WaveSoundTest, APausedSoundPlaysOnWhereItWasAndOnePlayedFromAMomentStartsThere) {
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("shot.wav", {}, IndexSamples16(1000)), false, false));
  EXPECT_DOUBLE_EQ(sound.LengthMicros(), 1000 * 1e6 / 48000);
  EXPECT_FALSE(sound.Pause()) << "not playing";
  ASSERT_TRUE(sound.Play());
  device_->PullFrames(100);
  EXPECT_TRUE(sound.Pause());
  for (float level : PullLeft(50)) EXPECT_EQ(level, 0.0f);
  sound.Resume();
  std::vector<float> heard = PullLeft(2);
  EXPECT_FLOAT_EQ(heard[0], Level(100));
  EXPECT_FLOAT_EQ(heard[1], Level(101));

  ASSERT_TRUE(sound.PlayFrom(500 * 1e6 / 48000));
  heard = PullLeft(2);
  EXPECT_FLOAT_EQ(heard[0], Level(500));
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_FALSE(sound.PlayFrom(sound.LengthMicros()));
  sound.Stop();
  for (float level : PullLeft(10)) EXPECT_EQ(level, 0.0f);
  sound.Resume();  // a stopped sound is not a paused one
  for (float level : PullLeft(10)) EXPECT_EQ(level, 0.0f);
}

TEST_F(WaveSoundTest, LoopedSoundHeldWholeIsNeverFinished) {
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("loop.wav", {}, IndexSamples16(100)), false, true));
  ASSERT_TRUE(sound.Play());
  for (int i = 0; i < 10; ++i) {
    device_->PullFrames(100);  // back at position 0 each time
    EXPECT_FALSE(sound.Poll());
  }
  EXPECT_TRUE(sound.Buffer().IsPlaying());
}

TEST_F(WaveSoundTest, EightBitStereoIsStoredAsWrittenAndHeardCentred) {
  WavParams params;
  params.channels = 2;
  params.bits = 8;
  params.rate = 48000;
  const std::vector<uint8_t> data = {128, 192, 64, 0, 255, 128};
  CWaveSound sound(*engine_);
  ASSERT_TRUE(sound.Load(WriteWav("u8.wav", params, data), false, false));
  EXPECT_EQ(BufferBytes(sound, 0, 6), data);
  ASSERT_TRUE(sound.Play());
  const std::vector<float> heard = device_->PullFrames(4);
  const std::vector<float> expected = {0.0f, 0.5f, -0.5f, -1.0f, 127.0f / 128.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(heard, expected);
}

TEST_F(WaveSoundTest, SoundsCanBeLoadedAgainAndUseTheProgramEngineByDefault) {
  const std::string path = WriteWav("a.wav", {}, IndexSamples16(64));
  CWaveSound sound;  // the program's engine: the one created last
  ASSERT_EQ(CEarDS::Instance(), engine_.get());
  ASSERT_TRUE(sound.Load(path, false, false));
  ASSERT_TRUE(sound.Load(path, true, true));  // loading again replaces the first
  EXPECT_EQ(device_->GetMixer().BufferCount(), 1);
  EXPECT_TRUE(sound.IsLooped());
  EXPECT_FALSE(sound.IsStreamed());
  sound.Unload();
  EXPECT_EQ(device_->GetMixer().BufferCount(), 0);
  ASSERT_TRUE(sound.Load(path, false, false));
  EXPECT_TRUE(sound.Play());
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

TEST(WaveSoundStreamTest, StreamsWhileTheSdlCallbackPlays) {
  // The real stream on its own thread (the thread sanitizer watches the refills): 16-bit
  // stereo at 192 kHz turns a half over every 32 ms.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  test::TempFolder folder;
  test::WavParams params;
  params.channels = 2;
  params.rate = 192000;
  const std::string path = folder.Write("fast.wav", test::MakeWav(params, test::IndexSamples16(60000)));
  std::unique_ptr<CEarDS> engine;
  ASSERT_EQ(CreateSoundEngine(engine, platform::AudioDevice::OpenSdl()), 1);
  {
    CWaveSound sound(*engine);
    ASSERT_TRUE(sound.Load(path, true, true));
    ASSERT_TRUE(sound.Play());
    const platform::AudioDevice& device = *engine->Device();
    const uint64_t until = device.FramesRendered() + static_cast<uint64_t>(device.Rate()) / 2;
    int refills = 0;
    for (int i = 0; i < 5000 && device.FramesRendered() < until; ++i) {
      const int half = sound.CurrentHalf();
      EXPECT_FALSE(sound.Poll());
      if (sound.CurrentHalf() != half) ++refills;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(refills, 4);
    EXPECT_TRUE(sound.Buffer().IsPlaying());
  }
  DestroySoundEngine(engine);
}

}  // namespace
}  // namespace tam
