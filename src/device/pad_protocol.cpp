/*
 * Drives the keyboard by writing the data register one line change at a time. Each change goes
 * through output_, a copy of the whole byte, so moving one line keeps the others. Probe picks the
 * port and the delay count that ReadFrame depends on; ReadFrame then holds select low around five
 * calls of Transfer, which trades a command bit for an answer bit in each clock cycle.
 */
#include "device/pad_protocol.h"

#include <cstddef>

namespace tam {
namespace {

constexpr int kCommandLine = 0;
constexpr int kSelectLine = 1;
constexpr int kClockLine = 2;
constexpr uint8_t kDataBit = 0x40;
constexpr uint8_t kAckBit = 0x20;
constexpr uint8_t kSupplyBits = 0xF8;

}  // namespace

void PadProtocol::Delay(int steps) {
  for (int s = 0; s < steps; ++s)
    for (int i = 0; i < delay_count_; ++i) io_.WritePort(base_, output_);
}

void PadProtocol::SetLine(int bit, bool high) {
  const auto mask = static_cast<uint8_t>(1u << bit);
  output_ = high ? static_cast<uint8_t>(output_ | mask) : static_cast<uint8_t>(output_ & ~mask);
  if (bit == kSelectLine) output_ |= kSupplyBits;
  io_.WritePort(base_, output_);
}

bool PadProtocol::Probe(int delay_count) {
  delay_count_ = delay_count;
  bool found = false;
  for (uint16_t base : platform::kParallelPortBases) {
    base_ = base;
    io_.WritePort(static_cast<uint16_t>(base + 2), 4);
    // This write bypasses output_ and leaves select (bit 1 of 0x55) low until the first SetLine of
    // ReadFrame writes the whole byte again.
    io_.WritePort(base, 0x55);
    if (io_.ReadPort(base) == 0x55) {
      found = true;
      break;
    }
  }
  // Keys held during the probe are read and dropped here, so they don't reach the caller as new
  // presses.
  for (int i = 0; i < kMaxFlushFrames; ++i)
    if (!PadKeyByteHoldsKey(ReadFrame()[3])) break;
  return found;
}

uint8_t PadProtocol::Transfer(uint8_t s, bool wait_ack) {
  Delay();
  uint8_t result = 0;
  for (int i = 0; i < 8; ++i) {
    Delay();
    SetLine(kCommandLine, (s >> i) & 1);
    SetLine(kClockLine, false);
    Delay();
    // The device changes its bit when the clock falls, so the bit is sampled before the clock
    // rises again.
    const bool sample = (io_.ReadPort(static_cast<uint16_t>(base_ + 1)) & kDataBit) != 0;
    SetLine(kClockLine, true);
    if (sample) result |= static_cast<uint8_t>(1u << i);
  }
  // A missing acknowledge isn't an error: after the last poll the byte is returned all the same.
  if (wait_ack) {
    for (int i = 0; i < kPadAckPolls; ++i)
      if ((io_.ReadPort(static_cast<uint16_t>(base_ + 1)) & kAckBit) == 0) break;
  }
  return result;
}

PadFrame PadProtocol::ReadFrame() {
  PadFrame frame{};
  SetLine(kSelectLine, true);
  SetLine(kClockLine, true);
  SetLine(kCommandLine, true);
  Delay(5);
  SetLine(kSelectLine, false);
  Delay(4);
  constexpr std::array<uint8_t, 5> kCommand = {0x01, 0x42, 0x00, 0x00, 0x00};
  for (std::size_t i = 0; i < kCommand.size(); ++i) frame[i] = Transfer(kCommand[i], i < 4);
  Delay(2);
  SetLine(kSelectLine, true);
  SetLine(kCommandLine, true);
  SetLine(kClockLine, true);
  Delay();
  return frame;
}

}  // namespace tam
