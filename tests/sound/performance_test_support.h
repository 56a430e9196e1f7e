#pragma once
// Test support for the performance: a MIDI sink that records what reaches it and when, and a
// driver that renders an offline device in periods while the test clock keeps pace.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/midi_sink.h"

namespace tam::test {

// Records every message with the sink's position when it arrived. Allocates: only for tests
// that render on their own thread (offline device).
class RecordingSink final : public platform::MidiSink {
 public:
  struct Message {
    uint64_t frame = 0;
    std::vector<uint8_t> bytes;
  };
  explicit RecordingSink(size_t block_frames = 1) : block_frames_(block_frames) {}
  void Send(uint8_t status, uint8_t data1, uint8_t data2) override {
    messages_.push_back({position_, {status, data1, data2}});
  }
  void SysEx(std::span<const uint8_t> message) override {
    messages_.push_back({position_, std::vector<uint8_t>(message.begin(), message.end())});
  }
  bool Render(float* out, size_t frames) override {
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = 0.0f;
    position_ += frames;
    return true;
  }
  size_t BlockFrames() const override { return block_frames_; }
  uint64_t Position() const override { return position_; }
  // Keeps the messages it is told of (their bytes, a system-exclusive one whole) and the reset.
  void KeepSoundsFor(std::span<const platform::MidiMessage> messages, platform::SinkReset reset) override {
    told_.clear();
    for (const platform::MidiMessage& m : messages) {
      if (m.sysex.empty()) told_.push_back({m.status, m.data1, m.data2});
      else told_.emplace_back(m.sysex.begin(), m.sysex.end());
    }
    told_reset_ = reset;
    ++keeps_;
  }

  const std::vector<Message>& Messages() const { return messages_; }
  // What the last KeepSoundsFor was told, how many there were.
  const std::vector<std::vector<uint8_t>>& Told() const { return told_; }
  platform::SinkReset ToldReset() const { return told_reset_; }
  int Keeps() const { return keeps_; }
  // The messages whose status (high nibble for channel messages) is `status`.
  std::vector<Message> WithStatus(uint8_t status) const {
    std::vector<Message> found;
    for (const Message& m : messages_) {
      const uint8_t s = m.bytes.empty() ? 0 : (m.bytes[0] >= 0xF0 ? m.bytes[0] : m.bytes[0] & 0xF0);
      if (s == status) found.push_back(m);
    }
    return found;
  }
  void Clear() { messages_.clear(); }

 private:
  size_t block_frames_;
  uint64_t position_ = 0;
  std::vector<Message> messages_;
  std::vector<std::vector<uint8_t>> told_;
  platform::SinkReset told_reset_ = platform::SinkReset::kNo;
  int keeps_ = 0;
};

// Renders an offline device period by period and moves the test clock on by each period's
// time, as a real stream would be played.
class OfflineDriver {
 public:
  OfflineDriver(platform::AudioDevice& device, platform::TestClock& clock) : device_(device), clock_(clock) {}
  // Renders `frames` frames (in periods) and returns them interleaved.
  std::vector<float> Render(size_t frames) {
    std::vector<float> out(2 * frames);
    const size_t period = static_cast<size_t>(device_.PeriodFrames());
    for (size_t done = 0; done < frames; done += period) {
      const size_t n = std::min(period, frames - done);
      device_.Pull(std::span<float>(out.data() + 2 * done, 2 * n));
      frames_ += n;
      // At least the block's time (whole microseconds, rounded up): the clock then reads the
      // rendered position exactly.
      const uint64_t rate = static_cast<uint64_t>(device_.Rate());
      clock_.Advance((n * 1'000'000 + rate - 1) / rate);
    }
    return out;
  }
  std::vector<float> RenderSeconds(double seconds) {
    return Render(static_cast<size_t>(std::llround(seconds * device_.Rate())));
  }
  // Frames rendered through this driver.
  uint64_t Frames() const { return frames_; }

 private:
  platform::AudioDevice& device_;
  platform::TestClock& clock_;
  uint64_t frames_ = 0;
};

// The first frame whose left or right sample is above `threshold`, or nullopt.
inline std::optional<size_t> FirstSound(const std::vector<float>& stereo, float threshold = 1e-6f) {
  for (size_t i = 0; i < stereo.size(); ++i) {
    if (std::abs(stereo[i]) > threshold) return i / 2;
  }
  return std::nullopt;
}

inline float Peak(const std::vector<float>& stereo) {
  float peak = 0.0f;
  for (float v : stereo) peak = std::max(peak, std::abs(v));
  return peak;
}

}  // namespace tam::test
