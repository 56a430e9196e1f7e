#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/midi_sink.h"

struct _snd_seq;

namespace tam::platform {

// A port of the ALSA sequencer.
struct AlsaPortInfo {
  std::string name;  // "client name: port name"
  int client = 0;
  int port = 0;
  bool hardware = false;  // a port of a device (a USB or other MIDI interface), not of a program
};

// Which ports a listing gives: those that take MIDI from others (outputs for us) or those that
// send it to others (inputs for us, such as keyboards).
enum class AlsaPortDirection { kWritable, kReadable };

// Every port of this machine's ALSA sequencer of that direction, in client and port order (our
// own client and the system client excluded). Empty, without a message, on a machine without a
// sequencer (no /dev/snd/seq) or when it cannot be opened.
std::vector<AlsaPortInfo> ListAlsaMidiPorts(AlsaPortDirection direction = AlsaPortDirection::kWritable);

// Opens this machine's ALSA sequencer as client "Tambala", without blocking, for `streams`
// (SND_SEQ_OPEN_INPUT, _OUTPUT or _DUPLEX); nullptr with `error` (when given) saying why.
_snd_seq* OpenAlsaSequencer(int streams, std::string* error);

// An output to one sequencer port: our own client with one source port connected to it.
// Messages are written directly and without blocking: when the kernel's pool is full, a
// message is dropped rather than waited for.
class AlsaMidiOutput final : public MidiSink {
 public:
  // The connected output, or nullptr with `error` naming what failed.
  static std::unique_ptr<AlsaMidiOutput> Open(const AlsaPortInfo& port, std::string* error);
  ~AlsaMidiOutput() override;
  AlsaMidiOutput(const AlsaMidiOutput&) = delete;
  AlsaMidiOutput& operator=(const AlsaMidiOutput&) = delete;

  void Send(uint8_t status, uint8_t data1, uint8_t data2) override;
  void SysEx(std::span<const uint8_t> message) override;
  // Makes no sound here: answers false.
  bool Render(float*, size_t) override { return false; }

 private:
  AlsaMidiOutput() = default;
  struct SeqCloser {
    void operator()(_snd_seq* seq) const;
  };
  std::unique_ptr<_snd_seq, SeqCloser> seq_;
  int source_port_ = -1;
};

}  // namespace tam::platform
