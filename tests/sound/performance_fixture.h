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

// A performance at kPerformanceRate in periods of 256, its sink recording in blocks of
// `sink_block` frames; Render moves the test clock on with the frames.
class OfflinePerformanceTest : public ::testing::Test {
 protected:
  explicit OfflinePerformanceTest(size_t sink_block = 1) {
    auto sink = std::make_unique<RecordingSink>(sink_block);
    sink_ = sink.get();
    performance_ = std::make_unique<Performance>(device_->GetMixer(), clock_, std::move(sink));
  }
  void Render(size_t frames) { driver_.Render(frames); }

  platform::TestClock clock_;
  std::unique_ptr<platform::AudioDevice> device_ = platform::AudioDevice::OpenOffline({kPerformanceRate, 256});
  OfflineDriver driver_{*device_, clock_};
  RecordingSink* sink_ = nullptr;
  std::unique_ptr<Performance> performance_;
};

}  // namespace tam::test
