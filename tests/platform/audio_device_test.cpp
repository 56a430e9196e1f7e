#include "platform/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "res/temp_directory.h"

namespace tam::platform {
namespace {

// The buffer is mono, 8 bits, at the device's own rate, and its four bytes loop through the whole
// pull. Output is stereo, so 300 frames make 600 floats. Byte 255 becomes (255 - 128) / 128 =
// 127/128.
TEST(AudioDeviceTest, OfflineDeviceRendersOnlyWhatIsPulled) {
  auto device = AudioDevice::OpenOffline({44100, 128});
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsOffline());
  EXPECT_EQ(device->Rate(), 44100);
  EXPECT_EQ(device->PeriodFrames(), 128);
  EXPECT_EQ(device->GetMixer().Rate(), 44100);
  EXPECT_EQ(device->FramesRendered(), 0u);

  auto buffer = device->GetMixer().CreateBuffer({1, 8, 44100}, 4);
  ASSERT_TRUE(buffer);
  ASSERT_TRUE(buffer->Write(0, std::vector<uint8_t>{255, 255, 255, 255}));
  buffer->Play(PlayMode::kLoop);
  const std::vector<float> out = device->PullFrames(300);
  EXPECT_EQ(out.size(), 600u);
  EXPECT_FLOAT_EQ(out[599], 127.0f / 128.0f);
  EXPECT_EQ(device->FramesRendered(), 300u);
  std::vector<float> more(2 * 7);
  // The span's size sets the amount: 14 floats are 7 stereo frames, which brings the count to 307.
  device->Pull(more);
  EXPECT_EQ(device->FramesRendered(), 307u);
}

// Waits (bounded) for the stream's own thread to render more than `frames`.
bool WaitForFrames(const AudioDevice& device, uint64_t frames) {
  // Gives up after about 1000 x 5 ms, or 5 seconds, so a stalled stream fails the test instead of
  // hanging it.
  for (int i = 0; i < 1000 && device.FramesRendered() <= frames; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return device.FramesRendered() > frames;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless unless the caller chose a driver
  }
};

TEST_F(SdlAudioTest, StreamRunsOnItsOwnThreadAndReportsWhatItGot) {
  auto device = AudioDevice::OpenSdl();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->IsOffline());
  EXPECT_GT(device->Rate(), 0);
  EXPECT_GT(device->PeriodFrames(), 0);
  EXPECT_EQ(device->GetMixer().Rate(), device->Rate());
  EXPECT_TRUE(WaitForFrames(*device, 0));
  const uint64_t seen = device->FramesRendered();
  // The counter grows by whole periods, so it is a multiple of the period whenever it is read.
  EXPECT_EQ(seen % static_cast<uint64_t>(device->PeriodFrames()), 0u);
  EXPECT_TRUE(WaitForFrames(*device, seen));
}

// Looks at the stream's start about once a frame until the watch decides.
StreamStartWatch::State WatchUntilDecided(AudioDevice& device) {
  StreamStartWatch::State state;
  while ((state = device.WatchStart()) == StreamStartWatch::State::kWaiting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return state;
}

TEST(AudioDeviceTest, AnOfflineStreamHasStartedThoughNobodyPullsIt) {
  auto device = AudioDevice::OpenOffline();
  EXPECT_EQ(device->WatchStart(), StreamStartWatch::State::kStarted);
  EXPECT_FALSE(device->StreamStalled());
}

TEST_F(SdlAudioTest, AStreamThatRunsIsSeenToStart) {
  auto device = AudioDevice::OpenSdl();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(WatchUntilDecided(*device), StreamStartWatch::State::kStarted);
  EXPECT_FALSE(device->StreamStalled());
}

// SDL's disk driver waiting a day between periods: a stream that opens and never calls back.
// Found stalled, it is left open on destruction and when SDL shuts down, which would otherwise
// wait for its thread for ever (run in a child process, which the stuck thread dies with).
TEST(SdlAudioStallTest, AStreamThatNeverCallsBackIsStalledAndNotWaitedFor) {
  res::TempDirectory scratch;
  ASSERT_TRUE(scratch.Valid());
  const std::string raw = scratch.Path() + "stalled.raw";
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "86400000", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        auto device = AudioDevice::OpenSdl();
        if (!device) std::_Exit(3);
        const bool stalled = WatchUntilDecided(*device) == StreamStartWatch::State::kStalled;
        std::fprintf(stderr, "%s: %s\n", stalled && device->StreamStalled() ? "stalled" : "started",
                     device->StallText().c_str());
        QuitSdlBeforeExit(device.get());
        device.reset();
        std::_Exit(device || !stalled ? 4 : 0);
      },
      ::testing::ExitedWithCode(0),
      "stalled: SDL's audio driver disk opened an output whose stream asked for no sound in 2 seconds");
}

TEST(SdlAudioFailureTest, WithoutAnOutputTheErrorSaysWhatWentWrongOnThisSystem) {
  const char* before = getenv("SDL_AUDIODRIVER");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::string error;
  auto device = AudioDevice::OpenSdl({}, &error);
  // Restored before the checks; a leftover value would survive the fixture's setenv, which does
  // not overwrite.
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(device, nullptr);
  EXPECT_NE(error.find("SDL_AUDIODRIVER=no_such_driver"), std::string::npos) << error;
  EXPECT_NE(error.find("'no_such_driver' not available"), std::string::npos) << "SDL's own reason: " << error;
}

TEST_F(SdlAudioTest, BuffersComeAndGoWhileTheCallbackMixes) {
  // Runs best under the thread sanitizer: the owner creates, writes, plays, moves and releases
  // buffers, and a second thread plays and stops them, while the callback reads them.
  auto device = AudioDevice::OpenSdl();
  ASSERT_NE(device, nullptr);
  Mixer& mixer = device->GetMixer();
  std::vector<uint8_t> half(4096);
  for (size_t i = 0; i < half.size(); ++i) half[i] = static_cast<uint8_t>(i * 7);

  for (int round = 0; round < 30; ++round) {
    std::vector<SoundBuffer> buffers;
    for (int i = 0; i < 8; ++i) {
      // The formats vary with i: buffer 0 is mono, 8 bits at 8000 Hz, and buffer 7 stereo, 16 bits
      // at 43000 Hz.
      auto buffer = mixer.CreateBuffer({1 + i % 2, i % 3 == 0 ? 8 : 16, 8000 + 5000 * i}, 8192);
      ASSERT_TRUE(buffer);
      ASSERT_TRUE(buffer->Write(0, half));
      buffer->Play(i % 2 ? PlayMode::kLoop : PlayMode::kOnce);
      buffers.push_back(std::move(*buffer));
    }
    // The thread holds the vector by reference, so the vector must not grow or shrink before the
    // join.
    std::thread other([&buffers] {
      for (int n = 0; n < 200; ++n) {
        SoundBuffer& b = buffers[static_cast<size_t>(n) % buffers.size()];
        b.SetVolume(-(n % 20) * 100);
        if (n % 3 == 0) b.Stop();
        b.SetCurrentPosition(0);
        b.Play(PlayMode::kLoop);
      }
    });
    // For two periods: rewrite the other half of each, and make and drop short-lived buffers
    // back to back, so releases keep landing while a render is under way.
    const uint64_t start = device->FramesRendered();
    while (device->FramesRendered() < start + 2 * static_cast<uint64_t>(device->PeriodFrames())) {
      for (SoundBuffer& b : buffers) ASSERT_TRUE(b.Write(4096, half));
      for (int i = 0; i < 20; ++i) {
        auto shortlived = mixer.CreateBuffer({2, 16, 44100}, 4096);
        ASSERT_TRUE(shortlived);
        shortlived->Write(0, half);
        shortlived->Play(PlayMode::kLoop);
      }
    }
    other.join();
    // Erasing moves the last four buffers to the front while they may still be playing.
    buffers.erase(buffers.begin(), buffers.begin() + 4);
    for (SoundBuffer& b : buffers) {
      uint32_t play = 0;
      uint32_t write = 0;
      b.GetCurrentPosition(&play, &write);
      EXPECT_LT(play, 8192u);
      EXPECT_LT(write, 8192u);
    }
  }
  // Each round's buffers have left scope by now, so one still counted would be a leak.
  EXPECT_EQ(mixer.BufferCount(), 0);
}

}  // namespace
}  // namespace tam::platform
