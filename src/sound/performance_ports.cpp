/*
 * Lists the built-in synthesizer and the ALSA ports under one numbering, and opens the external
 * ones on request.
 */
#include "sound/performance_ports.h"

#include <utility>

namespace tam {

MusicPortList MusicPortList::Discover() { return MusicPortList(platform::ListAlsaMidiPorts()); }

MusicPortList::MusicPortList(std::vector<platform::AlsaPortInfo> alsa_ports)
    : alsa_ports_(std::move(alsa_ports)) {
  // Goes in first, so description i belongs to ALSA port i - 1.
  descriptions_.emplace_back(kBuiltinDescription);
  // Reads the member, since the parameter has been moved from.
  for (const platform::AlsaPortInfo& port : alsa_ports_) descriptions_.push_back(port.name);
}

std::unique_ptr<platform::MidiSink> MusicPortList::OpenExternal(int index, std::string* error) const {
  // Index 0 is refused too: the built-in port is not opened here.
  if (index < 1 || index >= Count()) {
    if (error) *error = "no external port " + std::to_string(index);
    return nullptr;
  }
  const platform::AlsaPortInfo& port = alsa_ports_[static_cast<size_t>(index - 1)];
  std::string why;
  auto output = platform::AlsaMidiOutput::Open(port, &why);
  if (!output && error) *error = "cannot open MIDI port \"" + port.name + "\": " + why;
  return output;
}

}  // namespace tam
