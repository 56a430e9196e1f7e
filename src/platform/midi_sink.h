#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace tam::platform {

// Where the music's MIDI messages go: the built-in synthesizer or an external port. After
// set-up every call comes from the audio thread, in time order; implementations allocate
// nothing, take no lock and never block.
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
};

}  // namespace tam::platform
