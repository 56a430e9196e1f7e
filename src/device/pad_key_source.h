#pragma once
#include <vector>

#include "device/pad_keys.h"

namespace tam {

// Another keyboard that plays as the twelve-key music keyboard (a MIDI keyboard), read on the
// controller thread after each frame of the port.
class PadKeySource {
 public:
  virtual ~PadKeySource() = default;
  // Appends the key events (keys 0..11, velocity 0 released or 1..15) that arrived since the
  // last call; never blocks.
  virtual void Read(std::vector<PadKey>& out) = 0;
  // A descriptor that becomes readable when events arrive (the thread waits on it between its
  // passes), or -1.
  virtual int WaitDescriptor() const { return -1; }
};

}  // namespace tam
