// The soundfont loads on a worker thread and is handed to the main thread through a lock; the
// synthesizer reaches the audio thread only afterwards. Run under the thread sanitizer.
#include "sound/soundfont_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "sound/ear_ds.h"
#include "sound/performance.h"

namespace tam {
namespace {

// Waits (bounded) until `done` answers true.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(SoundFontLoaderTest, TheResultIsHandedOverOnceWhenTheWorkerIsDone) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  SoundFontLoader loader([released] {
    released.wait();
    SynthOnSoundFont made;
    made.error = MusicError::kNoSoundFont;
    made.detail = "made on the worker";
    return made;
  });
  EXPECT_FALSE(loader.Done());  // the worker waits for the release
  release.set_value();
  EXPECT_TRUE(Eventually([&] { return loader.Done(); }));
  std::optional<SynthOnSoundFont> taken = loader.Take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->detail, "made on the worker");
  EXPECT_FALSE(loader.Take());  // once only
}

TEST(SoundFontLoaderTest, TakeWaitsForTheWorkerAndALoaderNeverTakenIsFreed) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  SoundFontLoader loader([released] {
    released.wait();
    SynthOnSoundFont made;
    made.soundfont = "late";
    return made;
  });
  std::thread releaser([&release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  const std::optional<SynthOnSoundFont> taken = loader.Take();
  releaser.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->soundfont, "late");
  // A loader whose result is never taken waits for its worker and frees the result.
  { SoundFontLoader untaken([] { return SynthOnSoundFont{}; }); }
}

TEST(SoundFontLoaderTest, TheEngineStartsItsMusicWhileTheAudioThreadRendersAndGetsTheWholeSynthesizer) {
  if (!FindSoundFont(SoundFontCandidates(""))) GTEST_SKIP() << "no system soundfont here";
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = platform::AudioDevice::OpenSdl({48000, 256});
  if (!device) GTEST_SKIP() << "no SDL audio stream here";
  CEarDS engine(std::move(device));
  engine.StartMusic();
  // The audio thread renders the sound effects' stream meanwhile; the music side is not there.
  EXPECT_TRUE(engine.MusicStarting());
  EXPECT_FALSE(engine.MusicInitialized());
  EXPECT_EQ(engine.GetPerformance(), nullptr);
  EXPECT_EQ(engine.SendNoteGate({0x90, 60, 100, 0, 0}, NoteGate::kOn), static_cast<int>(MusicError::kNotInit));
  EXPECT_TRUE(Eventually([&] { return engine.FinishMusic(MusicWait::kNo); }));
  EXPECT_FALSE(engine.MusicStarting());
  ASSERT_TRUE(engine.MusicInitialized());
  ASSERT_NE(engine.GetPerformance(), nullptr);
  // The synthesizer now renders on the audio thread: a note sounds, the music time moves.
  EXPECT_EQ(engine.SendNoteGate({0x90, 60, 100, 0, 0}, NoteGate::kOn), 0);
  const int64_t start = engine.MusicTime();
  EXPECT_TRUE(Eventually([&] { return engine.MusicTime() > start + 96; }));
  EXPECT_EQ(engine.SendNoteGate({0x90, 60, 0, 0, 0}, NoteGate::kOff), 0);
}

TEST(SoundFontLoaderTest, AnEngineGoneBeforeItsSoundfontLoadedWaitsForTheWorker) {
  if (!FindSoundFont(SoundFontCandidates(""))) GTEST_SKIP() << "no system soundfont here";
  CEarDS engine(platform::AudioDevice::OpenOffline());
  engine.StartMusic();
  engine.ShutdownMusic();  // while the soundfont loads: waits for it, then frees it
  EXPECT_FALSE(engine.MusicStarting());
  EXPECT_FALSE(engine.MusicInitialized());
}

}  // namespace
}  // namespace tam
