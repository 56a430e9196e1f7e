/*
 * Checks the sound engine's volume, creation and teardown on an offline device, so no sound
 * hardware is needed. The volume is held twice: SetMasterVolume changes the master value alone,
 * and ChangeVolume brings it to the copy that Volume() reads. CreateSoundEngine and
 * DestroySoundEngine set and clear the program-wide CEarDS::Instance(). Fatal texts go through a
 * process-wide handler, which a test must take down before its vector of texts goes away.
 */
#include "sound/ear_ds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/trace.h"
#include "sound/sound_fatal.h"

namespace tam {
namespace {

std::unique_ptr<CEarDS> OfflineEngine() {
  return std::make_unique<CEarDS>(platform::AudioDevice::OpenOffline());
}

TEST(EarDsTest, StartsAtFullVolumeAndAppliesItOnce) {
  // The capture must exist before the engine, because the volume line is traced during
  // construction.
  platform::TraceCapture trace;
  auto engine = OfflineEngine();
  EXPECT_TRUE(engine->HasDevice());
  EXPECT_EQ(engine->MasterVolume(), 100);
  EXPECT_EQ(engine->Volume(), 100);
  EXPECT_EQ(engine->MasterAttenuation(), 0);
  EXPECT_TRUE(trace.Contains("Volume 100 -> 0\n"));
}

TEST(EarDsTest, ChangeVolumeStepsWithinRangeAndTellsTheListener) {
  struct Case {
    int start;
    int step;
    int result;
    bool heard;  // the listener is called (and the volume traced)
    const char* trace;
  };
  // A step that would leave 0..100 is refused whole, not clamped: 3 - 5 = -2 leaves 3. A step of 0
  // is accepted, heard and traced. 10 + 2147483647 does not fit an int, and the volume must stay
  // 10.
  const std::vector<Case> cases = {
      {100, +1, 100, false, ""},
      {0, -1, 0, false, ""},
      {3, -5, 3, false, ""},
      {100, -5, 95, true, "Volume 95 -> -57\n"},
      {95, +5, 100, true, "Volume 100 -> 0\n"},
      {50, 0, 50, true, "Volume 50 -> -1000\n"},
      {0, +25, 25, true, "Volume 25 -> -2000\n"},
      {100, -100, 0, true, "Volume 0 -> -6000\n"},
      {10, 2147483647, 10, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.step));
    auto engine = OfflineEngine();
    engine->SetMasterVolume(c.start);
    // Brings the start volume to Volume(), which would otherwise stay at 100 and fail the check
    // below for refused steps. It runs before the listener and the capture exist, so neither
    // records it.
    engine->ChangeVolume(0);
    std::vector<int> steps;
    engine->SetVolumeListener([&steps](int step) { steps.push_back(step); });
    platform::TraceCapture trace;
    engine->ChangeVolume(c.step);
    EXPECT_EQ(engine->MasterVolume(), c.result);
    EXPECT_EQ(engine->Volume(), c.result);
    if (c.heard) {
      EXPECT_EQ(steps, std::vector<int>{c.step});
      EXPECT_EQ(trace.Text(), c.trace);
    } else {
      EXPECT_TRUE(steps.empty());
      EXPECT_EQ(trace.Text(), "");
    }
  }
}

TEST(EarDsTest, SetMasterVolumeWaitsForChangeVolumeToReachTheCopy) {
  auto engine = OfflineEngine();
  engine->SetMasterVolume(40);
  EXPECT_EQ(engine->MasterVolume(), 40);
  EXPECT_EQ(engine->Volume(), 100);
  engine->ChangeVolume(0);
  EXPECT_EQ(engine->Volume(), 40);
  // Unlike ChangeVolume, the setter clamps: 140 becomes 100.
  engine->SetMasterVolume(140);
  EXPECT_EQ(engine->MasterVolume(), 100);
}

// The handler is a plain function pointer and cannot capture, so RecordFatal finds the test's
// vector here; it must be set first.
std::vector<std::string>* g_fatal_texts = nullptr;
void RecordFatal(const char* text) { g_fatal_texts->push_back(text); }

TEST(EarDsTest, CreateSoundEngineWithoutADeviceIsFatalAndAnswers0) {
  std::vector<std::string> texts;
  g_fatal_texts = &texts;
  SetSoundFatalHandler(&RecordFatal);
  std::unique_ptr<CEarDS> engine;
  EXPECT_EQ(CreateSoundEngine(engine, nullptr), 0);
  SetSoundFatalHandler(nullptr);
  g_fatal_texts = nullptr;
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(CEarDS::Instance(), nullptr);
  EXPECT_EQ(texts, std::vector<std::string>{"DirectSound Error DSERR_NODRIVER"});
}

TEST(EarDsTest, WithoutADeviceTheFatalTextSaysWhatWentWrongOnThisSystem) {
  std::vector<std::string> texts;
  g_fatal_texts = &texts;
  SetSoundFatalHandler(&RecordFatal);
  std::unique_ptr<CEarDS> engine;
  EXPECT_EQ(CreateSoundEngine(engine, nullptr, {}, "SDL's audio driver alsa cannot open an output: no card"), 0);
  SetSoundFatalHandler(nullptr);
  g_fatal_texts = nullptr;
  EXPECT_EQ(texts, std::vector<std::string>{
                       "DirectSound Error DSERR_NODRIVER (SDL's audio driver alsa cannot open an output: no card)"});
}

TEST(EarDsTest, CreateSoundEngineOnADeviceAnswers1AndBecomesTheProgramEngine) {
  std::unique_ptr<CEarDS> engine;
  auto device = platform::AudioDevice::OpenOffline({44100, 128});
  // Taken before the move empties `device`, to show that the engine holds this very device.
  platform::AudioDevice* raw = device.get();
  ASSERT_EQ(CreateSoundEngine(engine, std::move(device)), 1);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(CEarDS::Instance(), engine.get());
  EXPECT_EQ(engine->Device(), raw);
  EXPECT_EQ(engine->GetMixer(), &raw->GetMixer());
  EXPECT_EQ(engine->GetMixer()->Rate(), 44100);
  DestroySoundEngine(engine);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(CEarDS::Instance(), nullptr);
}

// SoundFatal ends the process, so it runs in a child whose exit code and stderr are matched.
TEST(EarDsDeathTest, DefaultFatalHandlerPrintsAndExits1) {
  EXPECT_EXIT(SoundFatal("DirectSound Error DSERR_GENERIC"), ::testing::ExitedWithCode(1),
              "DirectSound Error DSERR_GENERIC");
}

}  // namespace
}  // namespace tam
