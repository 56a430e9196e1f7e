#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/alsa_midi_ports.h"
#include "platform/midi_sink.h"

namespace tam {

// The music's output ports: index 0 is the built-in synthesizer, then every writable ALSA
// sequencer port by its name. Built once, when the music starts.
class MusicPortList {
 public:
  static constexpr const char* kBuiltinDescription = "FluidSynth software synthesizer (General MIDI)";

  // The built-in port and the ALSA ports of this machine (none without a sequencer).
  static MusicPortList Discover();
  // The built-in port and the given ALSA ports.
  explicit MusicPortList(std::vector<platform::AlsaPortInfo> alsa_ports);

  int Count() const { return static_cast<int>(descriptions_.size()); }
  // The description of port `index` (0 <= index < Count()).
  const std::string& Description(int index) const { return descriptions_[static_cast<size_t>(index)]; }
  // Opens external port `index` (1 <= index < Count()): the output, or nullptr with `error`.
  std::unique_ptr<platform::MidiSink> OpenExternal(int index, std::string* error) const;

 private:
  std::vector<std::string> descriptions_;
  std::vector<platform::AlsaPortInfo> alsa_ports_;
};

}  // namespace tam
