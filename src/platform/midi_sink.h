#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace tam::platform {

// A message a sink is told of before it plays (MidiSink::KeepSoundsFor): a channel message
// (status 0x80..0xEF with its data bytes) or, when `sysex` is not empty, that system-exclusive
// message whole, from F0 (or F7) on.
struct MidiMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  std::span<const uint8_t> sysex;
};

// Whether a sink is reset (as the General MIDI System On message resets it) before it keeps the
// sounds of a run.
enum class SinkReset { kNo, kFirst };

// Where the music's MIDI messages go: the built-in synthesizer or an external port. After
// set-up every call but KeepSoundsFor comes from the audio thread, in time order; there
// implementations allocate nothing, take no lock and never block.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  // A channel message (status 0x80..0xEF with its data bytes; unused bytes are 0).
  virtual void Send(uint8_t status, uint8_t data1, uint8_t data2) = 0;
  // A system-exclusive message given whole, from F0 to F7.
  virtual void SysEx(std::span<const uint8_t> message) = 0;
  // Writes the next `frames` stereo frames of the sink's sound, interleaved, into `out` and
  // answers true; a sink that makes no sound of its own (an external port) answers false.
  virtual bool Render(float* out, size_t frames) = 0;
  // Frames the sink computes at a time: a message takes effect at the next multiple of this
  // many frames of its own position (1: at once).
  virtual size_t BlockFrames() const { return 1; }
  // Frames rendered so far (the sink's own position).
  virtual uint64_t Position() const { return 0; }
  // Called on the main thread while no other thread uses the sink (the performance has taken
  // it off the audio thread): a sink that loads a sound only when a program change selects it
  // (the built-in synthesizer) loads now every sound that `messages`, sent to it in order after a
  // reset, would select on any channel, and keeps them until the next call, which lets go of
  // those no longer needed, so that no message it is sent while it plays waits on a file. With
  // SinkReset::kFirst the sink is reset first. A sink that holds all its sounds (an external
  // port) does nothing.
  virtual void KeepSoundsFor(std::span<const MidiMessage> messages, SinkReset reset) {
    (void)messages;
    (void)reset;
  }
};

}  // namespace tam::platform
