#include "song/key_sound_slots.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/trace.h"
#include "res/temp_directory.h"
#include "song/bms/key_sound_library.h"
#include "sound/decode_gate.h"
#include "sound/ear_ds.h"
#include "support/sound_files.h"

namespace tam {
namespace {

using testing_support::WriteSoundFile16;

constexpr int kRate = 48000;  // the offline device's rate: no resampling in these tests

std::string Base36(int n) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[n / 36], digits[n % 36]};
}

// A chart whose background channel starts key sounds 1..count (one per #WAV definition, in
// order, 36 to a measure), each named "<number>.wav".
std::string BackgroundChart(int count) {
  std::string body = "#TITLE Many\n";
  for (int d = 1; d <= count; ++d) body += "#WAV" + Base36(d) + " " + std::to_string(d) + ".wav\n";
  for (int first = 1, measure = 0; first <= count; first += 36, ++measure) {
    char head[16];
    std::snprintf(head, sizeof head, "#%03d01:", measure);
    body += head;
    for (int d = first; d < first + 36 && d <= count; ++d) body += Base36(d);
    body += "\n";
  }
  return body;
}

class KeySoundSlotsTest : public ::testing::Test {
 protected:
  // A mono 16-bit key sound of `samples` (in 16-bit steps) at the device's rate.
  void WriteKeySound(const std::string& name, const std::vector<int>& samples, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    const std::vector<short> values(samples.begin(), samples.end());
    ASSERT_TRUE(WriteSoundFile16(dir_.Path() + name, format, 1, kRate, values));
  }
  void OpenChart(const std::string& body) {
    std::ofstream(dir_.Path() + "chart.bms") << body;
    ASSERT_EQ(library_.Open(dir_.Path() + "chart.bms"), 0);
  }
  // The left channel of the next `frames` frames, in 16-bit steps.
  std::vector<int> Render(size_t frames) {
    const std::vector<float> out = engine_.Device()->PullFrames(frames);
    std::vector<int> left;
    for (size_t i = 0; i < frames; ++i) left.push_back(static_cast<int>(std::lround(out[2 * i] * 32768.0f)));
    return left;
  }

  res::TempDirectory dir_;
  CEarDS engine_{platform::AudioDevice::OpenOffline()};
  KeySoundLibrary library_;
  KeySoundSlots slots_;  // after the engine: goes first
};

TEST_F(KeySoundSlotsTest, DamagedAndMissingKeySoundsStayEmptyAndAreCounted) {
  WriteKeySound("1.wav", std::vector<int>(64, 1000));
  std::ofstream(dir_.Path() + "2.wav") << "RIFF, but nothing of a sound after it";
  // 3.wav does not exist; 4 is found as an Ogg Vorbis file in its place.
  WriteKeySound("4.ogg", std::vector<int>(4800, 1000), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  OpenChart(BackgroundChart(4));
  platform::TraceCapture trace;
  std::vector<std::pair<int, int>> steps;
  EXPECT_EQ(slots_.Load(library_, engine_, [&](int done, int total) { steps.emplace_back(done, total); }), 2);
  EXPECT_EQ(slots_.LoadedCount(), 2);
  EXPECT_EQ(slots_.FailedCount(), 2);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), std::make_pair(4, 4));
  EXPECT_NE(slots_.At(1), nullptr);
  EXPECT_EQ(slots_.At(2), nullptr);
  EXPECT_EQ(slots_.At(3), nullptr);
  EXPECT_NE(slots_.At(4), nullptr);
  for (int number : {2, 3, 0, -1, 5, KeySoundSlots::kMaxNumber + 1}) EXPECT_FALSE(slots_.Play(number)) << number;
  EXPECT_TRUE(slots_.Play(1));
  EXPECT_TRUE(trace.Contains("key sounds: #2 cannot be played"));
  EXPECT_TRUE(trace.Contains("key sounds: #3 cannot be played: its file is missing"));
  EXPECT_TRUE(trace.Contains("key sounds: 2 loaded, 2 failed"));

  // A second load of the same chart keeps what is there and says so.
  EXPECT_EQ(slots_.Load(library_, engine_), 0);
  EXPECT_TRUE(trace.Contains("ERROR! CTamMusic::LoadBMXData. WAVSET 4 is Alredy Loaded\n"));
  slots_.Unload();
  EXPECT_EQ(slots_.At(1), nullptr);
  EXPECT_EQ(slots_.LoadedCount(), 0);
  EXPECT_EQ(engine_.GetMixer()->BufferCount(), 0);
}

TEST_F(KeySoundSlotsTest, AKeySoundThatIsNoFileIsReportedForWhatItIs) {
  WriteKeySound("1.wav", std::vector<int>(64, 1000));
  ASSERT_EQ(mkfifo((dir_.Path() + "2.wav").c_str(), 0600), 0);  // opening it would wait for a writer
  std::filesystem::create_symlink("/dev/zero", dir_.Path() + "3.wav");  // reading it never ends
  std::filesystem::create_directory(dir_.Path() + "4.wav");
  std::filesystem::create_symlink(dir_.Path() + "5.wav", dir_.Path() + "5.wav");
  // 6.wav is not there, but 6.ogg is a FIFO: the name leads to it.
  ASSERT_EQ(mkfifo((dir_.Path() + "6.ogg").c_str(), 0600), 0);
  OpenChart(BackgroundChart(7));  // 7.wav is missing
  platform::TraceCapture trace;
  EXPECT_EQ(slots_.Load(library_, engine_), 1);
  EXPECT_EQ(slots_.FailedCount(), 6);
  const struct {
    int number;
    std::string reason;
  } cases[] = {
      {2, dir_.Path() + "2.wav is a FIFO, not a sound file"},
      {3, dir_.Path() + "3.wav is a character device, not a sound file"},
      {4, dir_.Path() + "4.wav is a folder, not a sound file"},
      {5, dir_.Path() + "5.wav is a link that loops"},
      {6, dir_.Path() + "6.ogg is a FIFO, not a sound file"},
      {7, "its file is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string line = "key sounds: #" + std::to_string(c.number) + " cannot be played: ";
    EXPECT_TRUE(trace.Contains(line + c.reason + "\n")) << trace.Text();
    EXPECT_EQ(slots_.At(c.number), nullptr);
  }
}

TEST_F(KeySoundSlotsTest, EveryOneOfTheHighestNumberOfKeySoundsLoadsAndTheLastPlays) {
  const int count = KeySoundSlots::kMaxNumber;
  for (int n = 1; n <= count; ++n) WriteKeySound(std::to_string(n) + ".wav", std::vector<int>(32, n * 16));
  OpenChart(BackgroundChart(count));
  ASSERT_EQ(library_.KeySoundUsed(count), 1);
  EXPECT_EQ(slots_.Load(library_, engine_), count);
  EXPECT_EQ(slots_.FailedCount(), 0);
  ASSERT_TRUE(slots_.Play(count));
  const std::vector<int> heard = Render(32);
  EXPECT_EQ(heard, std::vector<int>(32, count * 16)) << "key sound 1295 is the one heard";
}

TEST_F(KeySoundSlotsTest, PlayingASoundingKeySoundAgainRestartsItsOneVoice) {
  std::vector<int> ramp(2000);
  for (int i = 0; i < 2000; ++i) ramp[static_cast<size_t>(i)] = 8 * i;
  WriteKeySound("1.wav", ramp);
  OpenChart(BackgroundChart(1));
  ASSERT_EQ(slots_.Load(library_, engine_), 1);
  ASSERT_TRUE(slots_.Play(1));
  EXPECT_EQ(Render(300), std::vector<int>(ramp.begin(), ramp.begin() + 300));
  ASSERT_TRUE(slots_.Play(1));
  // From its start again, alone: a second voice would add the ramp's later part.
  EXPECT_EQ(Render(300), std::vector<int>(ramp.begin(), ramp.begin() + 300));
}

TEST_F(KeySoundSlotsTest, ThreeHundredKeySoundsStartedInOneInstantAreAllHeard) {
  // Key sound n is silent but for one sample at frame n - 1, so each one is seen on its own.
  const int count = 300;
  for (int n = 1; n <= count; ++n) {
    std::vector<int> samples(512, 0);
    samples[static_cast<size_t>(n - 1)] = 100 + n;
    WriteKeySound(std::to_string(n) + ".wav", samples);
  }
  OpenChart(BackgroundChart(count));
  ASSERT_EQ(slots_.Load(library_, engine_), count);
  for (int n = 1; n <= count; ++n) ASSERT_TRUE(slots_.Play(n)) << n;
  const std::vector<int> heard = Render(512);
  for (int n = 1; n <= count; ++n) EXPECT_EQ(heard[static_cast<size_t>(n - 1)], 100 + n) << "key sound " << n;
  for (size_t i = count; i < heard.size(); ++i) EXPECT_EQ(heard[i], 0) << i;
}

TEST_F(KeySoundSlotsTest, ALoadStoppedHalfwayLeavesNoWorkerAndUnloadsClean) {
  for (int n = 1; n <= 200; ++n) WriteKeySound(std::to_string(n) + ".wav", std::vector<int>(4800, n));
  OpenChart(BackgroundChart(200));
  slots_.StartLoad(library_, engine_);
  EXPECT_TRUE(slots_.Loading());
  EXPECT_EQ(slots_.Total(), 200);
  slots_.ContinueLoad(std::chrono::microseconds(0));
  slots_.CancelLoad();
  EXPECT_FALSE(slots_.Loading());
  EXPECT_LE(slots_.Done(), 200);
  slots_.Unload();
  EXPECT_EQ(engine_.GetMixer()->BufferCount(), 0);
  // Loading afterwards starts from empty slots.
  EXPECT_EQ(slots_.Load(library_, engine_), 200);
}

TEST_F(KeySoundSlotsTest, AGateHoldsTheLoadWhereItLetsItAndACancelStopsTheWaitingWorkers) {
  for (int n = 1; n <= 10; ++n) WriteKeySound(std::to_string(n) + ".wav", std::vector<int>(480, n));
  OpenChart(BackgroundChart(10));
  DecodeGate gate;
  slots_.SetDecodeGate(&gate);
  gate.Let(3);
  slots_.StartLoad(library_, engine_);
  while (slots_.Done() < 3) ASSERT_FALSE(slots_.ContinueLoad(std::chrono::milliseconds(20)));
  EXPECT_FALSE(slots_.ContinueLoad(std::chrono::milliseconds(20))) << "the others wait at the gate";
  EXPECT_EQ(slots_.Done(), 3);
  EXPECT_TRUE(slots_.Loading());
  gate.Open();
  while (!slots_.ContinueLoad(std::chrono::milliseconds(20))) {
  }
  EXPECT_EQ(slots_.LoadedCount(), 10);
  EXPECT_EQ(gate.Started(), 10);

  // A load whose workers all wait at a closed gate stops at once.
  slots_.Unload();
  DecodeGate closed;
  slots_.SetDecodeGate(&closed);
  slots_.StartLoad(library_, engine_);
  EXPECT_FALSE(slots_.ContinueLoad(std::chrono::milliseconds(20)));
  slots_.CancelLoad();
  EXPECT_FALSE(slots_.Loading());
  EXPECT_EQ(slots_.Done(), 0);
  EXPECT_EQ(closed.Started(), 0);
  slots_.SetDecodeGate(nullptr);
}

}  // namespace
}  // namespace tam
