#pragma once
#include <array>
#include <cstdint>

#include "platform/port_io.h"

namespace tam {

// One frame of the music keyboard: byte 1 'A' and byte 2 '^' when valid, bytes 3 and 4 the first
// and second key event (0 or 255: none).
using PadFrame = std::array<uint8_t, 5>;
inline constexpr uint8_t kPadIdentity1 = 'A';
inline constexpr uint8_t kPadIdentity2 = '^';
inline constexpr int kPadAckPolls = 300;

// Whether a frame is valid: byte 1 is 'A' and byte 2 is '^'.
inline bool IsValidPadFrame(const PadFrame& f) { return f[1] == kPadIdentity1 && f[2] == kPadIdentity2; }
// Whether a key byte holds a key (neither 0 nor 255).
inline bool PadKeyByteHoldsKey(uint8_t b) { return b != 0 && b != 255; }

// The host side of the keyboard's bit-serial protocol on a parallel port's data register (bit 0
// command, bit 1 select, bit 2 clock, bits 3..7 always 1) and status register (bit 6 the
// device's data bit, bit 5 its acknowledge line). Delay steps are repeated writes of the output
// byte, so the protocol runs at the pace of the port.
class PadProtocol {
 public:
  // The most frames the probe reads while waiting for the device to report no key held.
  static constexpr int kMaxFlushFrames = 64;

  explicit PadProtocol(platform::PortIo& io) : io_(io) {}

  // Finds the port: for 0x378, 0x278, 0x3BC in order, writes 4 to the control register and 0x55
  // to the data register and reads it back; the first that gives 0x55 is used (else the last
  // one stays). Then reads frames until one reports no first key (at most kMaxFlushFrames).
  // True when a port answered.
  bool Probe(int delay_count);
  // Reads one frame: select low, the bytes 01 42 00 00 00 exchanged bit by bit (least
  // significant first, the acknowledge awaited after each but the last), select high.
  PadFrame ReadFrame();
  // Sends `s` and answers the byte received in the same clock cycles; with `wait_ack`, polls the
  // acknowledge line up to kPadAckPolls times until it reads 0.
  uint8_t Transfer(uint8_t s, bool wait_ack);

  // Port writes per delay step, as the last probe set it.
  int DelayCount() const { return delay_count_; }
  // The base address of the port in use (the last one tried when none answered).
  uint16_t Base() const { return base_; }

 private:
  void Delay(int steps = 1);
  void SetLine(int bit, bool high);

  platform::PortIo& io_;
  uint16_t base_ = platform::kParallelPortBases.back();
  int delay_count_ = 1;
  uint8_t output_ = 0xFF;
};

}  // namespace tam
