/*
 * Plays the device's end of the wire by comparing each byte written to the data register with the
 * one before it. A falling select resets the frame, a falling clock puts out an answer bit, and a
 * rising clock takes a command bit and moves on through the five bytes. Writes that repeat the
 * same byte, such as the host's delays, make no edge and change nothing. The mutex guards just the
 * queue of waiting keys.
 */
#include "device/simulated_pad.h"

namespace tam {
namespace {

constexpr uint8_t kCommandBit = 0x01;
constexpr uint8_t kSelectBit = 0x02;
constexpr uint8_t kClockBit = 0x04;

}  // namespace

SimulatedPad::SimulatedPad(uint16_t base, const platform::Clock* clock, uint64_t start_micros)
    : base_(base), clock_(clock), start_micros_(start_micros) {}

// Appends in the order given and doesn't sort, so the events should come in time order.
void SimulatedPad::LoadScript(std::vector<PadScriptEvent> events) {
  std::lock_guard lock(mutex_);
  for (const PadScriptEvent& e : events) waiting_.push_back(e);
}

void SimulatedPad::Push(uint8_t key_byte) {
  std::lock_guard lock(mutex_);
  // The time -1 is below any current time, even the 0 used without a clock, so the byte is due
  // once it reaches the front.
  waiting_.push_back({-1, key_byte});
}

uint8_t SimulatedPad::ReadPort(uint16_t address) {
  if (address == base_) return data_;
  if (address == base_ + 2) return control_;
  if (address != base_ + 1) return 0xFF;
  // With both lines high the host reads each byte as 0xFF, which holds no key, and no acknowledge
  // ever comes.
  if (answer_ == Answer::kUnplugged) return 0x7F;
  return static_cast<uint8_t>((data_line_ ? 0x40 : 0) | (ack_line_ ? 0x20 : 0) | 0x18);
}

void SimulatedPad::WritePort(uint16_t address, uint8_t value) {
  if (address == base_ + 2) control_ = value;
  if (address != base_) return;
  const uint8_t before = data_;
  data_ = value;
  // Select is handled before the clock, so a clock edge in the same write already sees the frame
  // begun or ended.
  if ((before & kSelectBit) && !(value & kSelectBit)) StartFrame();
  if (!(before & kSelectBit) && (value & kSelectBit)) {
    in_frame_ = false;
    data_line_ = ack_line_ = true;
  }
  if (!in_frame_) return;
  if ((before & kClockBit) && !(value & kClockBit)) ClockFalls();
  if (!(before & kClockBit) && (value & kClockBit)) ClockRises();
}

void SimulatedPad::StartFrame() {
  in_frame_ = answer_ != Answer::kUnplugged;
  byte_ = bit_ = 0;
  received_ = 0;
  command_ = {};
  data_line_ = ack_line_ = true;
  // The first byte goes out while the host's first command byte is still coming in. The key slots
  // stay 0 unless TakeKeys fills them.
  answer_bytes_ = {0xFF, kPadIdentity1, answer_ == Answer::kKeyboard ? kPadIdentity2 : uint8_t{'S'}, 0, 0};
}

void SimulatedPad::TakeKeys() {
  std::lock_guard lock(mutex_);
  const int64_t now_ms = clock_ ? static_cast<int64_t>((clock_->NowMicros() - start_micros_) / 1000) : 0;
  // At most two keys fit in a frame; of three that are due, the third waits for the next frame.
  for (size_t slot = 3; slot < 5 && !waiting_.empty() && waiting_.front().at_ms <= now_ms; ++slot) {
    answer_bytes_[slot] = waiting_.front().byte;
    waiting_.pop_front();
  }
}

void SimulatedPad::ClockFalls() {
  ack_line_ = true;
  data_line_ = (answer_bytes_[static_cast<size_t>(byte_)] >> bit_) & 1;
}

void SimulatedPad::ClockRises() {
  // WritePort has stored the new byte in data_ already, so this is the command bit as it stands at
  // the edge.
  if (data_ & kCommandBit) received_ |= static_cast<uint8_t>(1u << bit_);
  if (++bit_ < 8) return;
  command_[static_cast<size_t>(byte_)] = received_;
  // Only a frame that begins 01 42 is for this device; it falls silent otherwise.
  if ((byte_ == 0 && received_ != 0x01) || (byte_ == 1 && received_ != 0x42)) {
    in_frame_ = false;
    data_line_ = ack_line_ = true;
    return;
  }
  if (byte_ < 4) ack_line_ = false;
  // The key bytes are taken once the frame is surely read: a glitch of the select line loses none.
  // Keys are reported only in the playing mode.
  if (byte_ == 2 && answer_ == Answer::kKeyboard) TakeKeys();
  // Only a frame of five whole bytes is counted; further clock edges are ignored until select
  // falls again.
  if (byte_ == 4) {
    ++frames_;
    in_frame_ = false;
    return;
  }
  ++byte_;
  bit_ = 0;
  received_ = 0;
}

}  // namespace tam
