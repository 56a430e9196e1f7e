/*
 * Makes a MIDI keyboard look like the twelve-key one, by choosing its port and translating each
 * note read.
 */
#include "device/midi_keyboard.h"

#include <algorithm>

namespace tam {

PadKey PadKeyOfMidiNote(int note, int velocity) {
  PadKey key;
  // The second modulo keeps negative notes in range: -1 becomes 11.
  key.key = ((note % 12) + 12) % 12;
  // Integer scaling: 1 gives 1, 64 gives 1 + 882 / 126 = 8, 127 gives 15.
  key.velocity = velocity <= 0 ? 0 : 1 + (std::min(velocity, 127) - 1) * 14 / 126;
  return key;
}

std::optional<platform::AlsaPortInfo> ChooseMidiInput(const std::vector<platform::AlsaPortInfo>& ports,
                                                      const std::string& setting) {
  if (setting == kNoMidiInput) return std::nullopt;
  for (const platform::AlsaPortInfo& port : ports)
    if (setting.empty() ? port.hardware : port.name == setting) return port;
  return std::nullopt;
}

void MidiKeyboard::Read(std::vector<PadKey>& out) {
  notes_.clear();
  input_->ReadNotes(notes_);
  for (const platform::MidiNoteEvent& note : notes_) out.push_back(PadKeyOfMidiNote(note.note, note.velocity));
}

}  // namespace tam
