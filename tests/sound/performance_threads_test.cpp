// The performance on a real audio stream (SDL's dummy driver): the audio thread renders while
// the main and controller threads send. Run under the thread sanitizer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fluid_synth.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/smf_builder.h"
#include "sound/wav_fixture.h"

namespace tam {
namespace {

using test::Cat;
using test::Event;

// An engine with its music on SDL's dummy stream (rendered on SDL's own thread), or null where
// SDL opens no stream.
std::unique_ptr<CEarDS> EngineOnADummyStream() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = platform::AudioDevice::OpenSdl({48000, 256});
  if (!device) return nullptr;
  auto engine = std::make_unique<CEarDS>(std::move(device));
  engine->InitMusic();
  return engine;
}

TEST(PerformanceThreadsTest, MainAndControllerThreadsSendWhileTheStreamRendersAndTheClockNeverRunsBackwards) {
  const std::unique_ptr<CEarDS> owned = EngineOnADummyStream();
  if (!owned) GTEST_SKIP() << "no SDL audio stream here";
  CEarDS& engine = *owned;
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
  engine.DrainMusicReports([&reports](const MusicReport&) { ++reports; });
  engine.Stop();

  EXPECT_GE(engine.MusicTime(), last_music_time + 2 * 768) << "the stream did not move on";
  EXPECT_GT(controller_notes.load(), 0);
  EXPECT_EQ(reports, 2) << "one tempo and one program change";
  EXPECT_EQ(engine.GetPerformance()->DroppedNotes(), 0u);
}

// A song whose tempo changes every 12 ticks between `bpm` and `bpm` + 1, each change reported.
test::Bytes AlternatingTempos(int bpm) {
  // For 300 the values alternate between 200000 and 199335 microseconds. The first change stands
  // at tick 0 and the last at 255 * 12 = 3060.
  test::Bytes events;
  for (int i = 0; i < 256; ++i) {
    const uint32_t micros = static_cast<uint32_t>(60'000'000 / (bpm + i % 2));
    events = Cat({events, test::Tempo(i == 0 ? 0 : 12, micros)});
  }
  return test::SmfBuilder().Header(0, 1, 768).Track(Cat({events, test::EndOfTrack(0)})).bytes();
}

TEST(PerformanceThreadsTest, ReportsOfAStoppedSegmentNeverComeThroughWhateverTheMomentOfStop) {
  const std::unique_ptr<CEarDS> owned = EngineOnADummyStream();
  if (!owned) GTEST_SKIP() << "no SDL audio stream here";
  CEarDS& engine = *owned;
  ASSERT_TRUE(engine.MusicInitialized());
  test::TempFolder folder;
  const std::string first = folder.Write("first.mid", AlternatingTempos(300));
  const std::string second = folder.Write("second.mid", AlternatingTempos(400));
  // Waits (up to a few seconds on a starved machine) until the segment has played `ticks`.
  auto play_for = [&engine](int64_t ticks) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.SongClock() < ticks && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  int second_reports = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    engine.LoadMusic(first);
    engine.SetSongTempo(120);
    engine.Play();
    play_for(24 + 37 * round);  // the first song's reports pile up undrained, then it stops
    engine.Stop();
    engine.LoadMusic(second);
    engine.SetSongTempo(120);
    engine.Play();
    play_for(200);
    engine.DrainMusicReports([&second_reports](const MusicReport& report) {
      EXPECT_TRUE(report.tempo == 400 || report.tempo == 401) << "a report of the stopped song: " << report.tempo;
      ++second_reports;
    });
    engine.Stop();
  }
  EXPECT_GT(second_reports, 0) << "the second song reported nothing";
}

// Songs loaded one after another while the stream renders and a player plays: each load takes
// the synthesizer off the audio thread to keep the song's presets, and gives it back.
TEST(PerformanceThreadsTest, SongsKeepTheirPresetsWhileTheStreamRendersAndNoProgramChangeReadsTheSoundfont) {
  const std::unique_ptr<CEarDS> owned = EngineOnADummyStream();
  if (!owned) GTEST_SKIP() << "no SDL audio stream here";
  CEarDS& engine = *owned;
  ASSERT_TRUE(engine.MusicInitialized());
  test::TempFolder folder;
  std::vector<std::string> songs;
  for (uint8_t first : {0, 24, 48, 72}) {
    test::Bytes events;
    for (uint8_t i = 0; i < 16; ++i) {
      const uint8_t channel = i % 16 == 9 ? 0 : i % 16;
      events = Cat({events, Event(i == 0 ? 0 : 24, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(first + i)})});
    }
    events = Cat({events, Event(24, {0xC9, static_cast<uint8_t>(first % 48)}), test::EndOfTrack(0)});
    songs.push_back(folder.Write("song" + std::to_string(first) + ".mid",
                                 test::SmfBuilder().Header(0, 1, 768).Track(events).bytes()));
  }
  std::atomic<bool> done{false};
  std::thread controller([&] {
    CEarDS::MarkControllerThread();
    while (!done.load()) {
      engine.SendNote({0x90, 64, 90, 0, 48}, NoteTiming::kImmediate);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  for (int round = 0; round < 6; ++round) {
    EXPECT_TRUE(engine.LoadMusic(songs[static_cast<size_t>(round) % songs.size()]));
    engine.Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.SongClock() < 17 * 24 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  done = true;
  controller.join();
  engine.Stop();
  auto& synth = dynamic_cast<platform::FluidSynth&>(engine.GetPerformance()->Builtin());
  EXPECT_EQ(synth.SoundFontReadCount().playing, 0u);
}

}  // namespace
}  // namespace tam
