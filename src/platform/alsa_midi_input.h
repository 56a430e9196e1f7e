#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/alsa_midi_ports.h"

namespace tam::platform {

// A note played on a MIDI keyboard: its key number 0..127 and velocity (0: released).
struct MidiNoteEvent {
  int note = 0;
  int velocity = 0;
};

// Input from one readable port of the ALSA sequencer (a MIDI keyboard): our own client with one
// input port subscribed to it. Reading never blocks.
class AlsaMidiInput {
 public:
  // The subscribed input, or nullptr with `error` naming what failed.
  static std::unique_ptr<AlsaMidiInput> Open(const AlsaPortInfo& port, std::string* error);
  ~AlsaMidiInput();
  AlsaMidiInput(const AlsaMidiInput&) = delete;
  AlsaMidiInput& operator=(const AlsaMidiInput&) = delete;

  // Appends the notes on and off (note-on with velocity 0 and note-off as releases) that have
  // arrived; every other event is dropped.
  void ReadNotes(std::vector<MidiNoteEvent>& out);
  // A descriptor that becomes readable when events wait, or -1.
  int PollDescriptor() const { return poll_fd_; }
  const std::string& PortName() const { return name_; }

 private:
  AlsaMidiInput() = default;
  struct SeqCloser {
    void operator()(_snd_seq* seq) const;
  };
  std::unique_ptr<_snd_seq, SeqCloser> seq_;
  int poll_fd_ = -1;
  std::string name_;
};

}  // namespace tam::platform
