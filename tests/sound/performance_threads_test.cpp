// The performance on a real audio stream (SDL's dummy driver): the audio thread renders while
// the main and controller threads send. Run under the thread sanitizer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/smf_builder.h"
#include "sound/wav_fixture.h"

namespace tam {
namespace {

using test::Cat;
using test::Event;

TEST(PerformanceThreadsTest, MainAndControllerThreadsSendWhileTheStreamRendersAndTheClockNeverRunsBackwards) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = platform::AudioDevice::OpenSdl({48000, 256});
  if (!device) GTEST_SKIP() << "no SDL audio stream here";
  CEarDS engine(std::move(device));
  engine.InitMusic();
  ASSERT_TRUE(engine.MusicInitialized());

  test::TempFolder folder;
  test::Bytes events = Cat({test::Tempo(0, 400000), Event(0, {0xC1, 24})});
  for (int i = 0; i < 64; ++i) {
    events = Cat({events, Event(48, {0x90, 60, 90}), Event(48, {0x80, 60, 0}), Event(0, {0xB0, 10, static_cast<uint8_t>(i)})});
  }
  events = Cat({events, test::EndOfTrack(0)});
  engine.LoadMusic(folder.Write("song.mid", test::SmfBuilder().Header(0, 1, 768).Track(events).bytes()));
  engine.Play();

  std::atomic<bool> done{false};
  std::atomic<int> controller_notes{0};
  std::thread controller([&] {
    CEarDS::MarkControllerThread();
    while (!done.load()) {
      EXPECT_EQ(engine.SendNoteGate({0x99, 38, 100, 0, 0}, NoteGate::kOn), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(engine.SendNoteGate({0x99, 38, 0, 0, 0}, NoteGate::kOff), 0);
      controller_notes.fetch_add(1);
    }
  });

  int64_t last_music_time = engine.MusicTime();
  int reports = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Until the music has moved on by two beats (or the deadline, on a starved machine).
  while (engine.MusicTime() < last_music_time + 2 * 768 && std::chrono::steady_clock::now() < deadline) {
    engine.SendNote({0x90, 72, 80, 0, 96}, NoteTiming::kImmediate);
    engine.SendNote({0x90, 76, 80, engine.SongClock() + 384, 96}, NoteTiming::kAtStartTime);
    engine.DrainMusicReports([&reports](const MusicReport&) { ++reports; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int64_t previous = engine.MusicTime();
  for (int i = 0; i < 2000; ++i) {
    const int64_t now = engine.MusicTime();
    ASSERT_GE(now, previous);
    previous = now;
  }
  done = true;
  controller.join();
  engine.Stop();
  engine.DrainMusicReports([&reports](const MusicReport&) { ++reports; });

  EXPECT_GE(engine.MusicTime(), last_music_time + 2 * 768) << "the stream did not move on";
  EXPECT_GT(controller_notes.load(), 0);
  EXPECT_EQ(reports, 2) << "one tempo and one program change";
  EXPECT_EQ(engine.GetPerformance()->DroppedNotes(), 0u);
}

}  // namespace
}  // namespace tam
