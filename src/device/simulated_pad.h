#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "device/pad_protocol.h"
#include "device/pad_script.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace tam {

// A twelve-key music keyboard on a parallel port, simulated behind the port's byte operations.
// It keeps the data register the host writes and decodes its lines: the select line falling
// starts a frame, at each falling clock edge the device offers the next bit of its answer on
// status bit 6 (least significant first), at each rising edge it takes the command bit; after
// each of the first four bytes it pulls the acknowledge line (status bit 5) low until the next
// bit. It answers only a frame that begins with the bytes 01 42: FF, 'A', '^', then up to two key
// bytes that are due when the identity has gone out (0 for none). Other addresses read 0xFF, as
// ports without a card.
class SimulatedPad final : public platform::PortIo {
 public:
  enum class Answer {
    kKeyboard,    // 'A' '^': the keyboard in its playing mode
    kOtherMode,   // 'A' and another second byte
    kUnplugged,   // the port, but nothing on it: the lines stay high
  };

  // A device on the port at `base`; scripted events are due at `start_micros` + their time on
  // `clock` (no clock: only pushed events).
  explicit SimulatedPad(uint16_t base = 0x378, const platform::Clock* clock = nullptr, uint64_t start_micros = 0);

  uint8_t ReadPort(uint16_t address) override;
  void WritePort(uint16_t address, uint8_t value) override;

  // The key bytes to send, each when its time has come. Any thread.
  void LoadScript(std::vector<PadScriptEvent> events);
  // A key byte to send in the next frame (after those already waiting). Any thread.
  void Push(uint8_t key_byte);
  // How the device answers from the next frame on. Any thread.
  void SetAnswer(Answer answer) { answer_ = answer; }
  // Frames answered so far, and the command bytes of the last one.
  int FramesAnswered() const { return frames_; }
  const PadFrame& LastCommand() const { return command_; }
  uint8_t LastControl() const { return control_; }

 private:
  void StartFrame();
  void TakeKeys();
  void ClockFalls();
  void ClockRises();

  const uint16_t base_;
  const platform::Clock* clock_;
  const uint64_t start_micros_;
  std::atomic<Answer> answer_{Answer::kKeyboard};

  std::mutex mutex_;  // the waiting key bytes
  std::deque<PadScriptEvent> waiting_;

  uint8_t data_ = 0xFF;
  uint8_t control_ = 0;
  bool in_frame_ = false;
  bool data_line_ = true;
  bool ack_line_ = true;
  PadFrame answer_bytes_{};
  PadFrame command_{};
  int byte_ = 0;
  int bit_ = 0;
  uint8_t received_ = 0;
  std::atomic<int> frames_{0};
};

}  // namespace tam
