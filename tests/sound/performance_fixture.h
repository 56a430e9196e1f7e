#pragma once
// Test support for the performance driven offline: the sequences and notes the tests hand it
// (their events from midi_events.h), and a fixture with a performance on an offline device whose
// sink records every message.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "sound/midi_events.h"
#include "sound/performance.h"
#include "sound/performance_test_support.h"

namespace tam::test {

// The rate the offline performances render at.
inline constexpr int kPerformanceRate = 48000;

// A sequence of `events` that ends with its last one.
inline std::unique_ptr<MidiSequence> Sequence(std::vector<MidiEvent> events) {
  auto sequence = std::make_unique<MidiSequence>();
  sequence->events = std::move(events);
  sequence->end_tick = sequence->events.empty() ? 0 : sequence->events.back().tick;
  return sequence;
}

inline MusicNote Note(uint8_t channel, uint8_t key, int32_t start, int32_t length, uint8_t velocity = 100) {
  return {static_cast<uint8_t>(0x90 | channel), key, velocity, start, length};
}

// A performance of its own at kPerformanceRate on an offline device in periods of
// `period_frames`, its sink recording in blocks of `sink_block` frames; the driver renders it
// and moves the test clock on with the frames.
struct OfflinePerformance {
  explicit OfflinePerformance(int period_frames = 256, size_t sink_block = 1)
      : device(platform::AudioDevice::OpenOffline({kPerformanceRate, period_frames})), driver(*device, clock) {
    auto owned = std::make_unique<RecordingSink>(sink_block);
    sink = owned.get();
    performance = std::make_unique<Performance>(device->GetMixer(), clock, std::move(owned));
  }

  platform::TestClock clock;
  std::unique_ptr<platform::AudioDevice> device;
  OfflineDriver driver;
  RecordingSink* sink = nullptr;
  std::unique_ptr<Performance> performance;
};

// Plays `events` as a segment from the next beat (music time 768 after one period) with a note
// timed at its start time 1536, and checks that the note sounds at `note_frame` alone.
inline void ExpectTimedNoteSoundsAt(OfflinePerformance& run, std::vector<MidiEvent> events, uint64_t note_frame) {
  run.driver.Render(256);
  const int64_t start = run.performance->NextBeat();
  ASSERT_EQ(start, 768);
  ASSERT_TRUE(run.performance->Load(Sequence(std::move(events))));
  ASSERT_TRUE(run.performance->Play(start));
  ASSERT_TRUE(run.performance->SendNote(Note(0, 60, 1536, 10), NoteTiming::kAtStartTime));
  run.driver.Render(note_frame + 1000);
  const auto ons = run.sink->WithStatus(0x90);
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].frame, note_frame);
}

// A fixture with one OfflinePerformance (periods of 256), its parts under the names the tests use.
class OfflinePerformanceTest : public ::testing::Test {
 protected:
  explicit OfflinePerformanceTest(size_t sink_block = 1) : run_(256, sink_block) {}
  void Render(size_t frames) { driver_.Render(frames); }

 private:
  OfflinePerformance run_;

 protected:
  platform::TestClock& clock_ = run_.clock;
  std::unique_ptr<platform::AudioDevice>& device_ = run_.device;
  OfflineDriver& driver_ = run_.driver;
  RecordingSink* const sink_ = run_.sink;
  std::unique_ptr<Performance>& performance_ = run_.performance;
};

}  // namespace tam::test
