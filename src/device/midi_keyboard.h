#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/pad_key_source.h"
#include "platform/alsa_midi_input.h"

namespace tam {

// The music keyboard's key of a MIDI note: note mod 12 (C is key 0, the do lane) with velocity
// 1..127 scaled to 1..15; velocity 0 is a release.
PadKey PadKeyOfMidiNote(int note, int velocity);

// The MIDI input setting's word for "no MIDI keyboard" (an empty setting chooses by itself).
inline constexpr char kNoMidiInput[] = "none";

// The port the MIDI input setting chooses among the readable ports: the port of that name; with
// an empty setting the first hardware port (a connected keyboard), if any; "none" chooses none.
std::optional<platform::AlsaPortInfo> ChooseMidiInput(const std::vector<platform::AlsaPortInfo>& ports,
                                                      const std::string& setting);

// A MIDI keyboard that plays as the twelve-key music keyboard, read on its polling thread.
class MidiKeyboard final : public PadKeySource {
 public:
  explicit MidiKeyboard(std::unique_ptr<platform::AlsaMidiInput> input) : input_(std::move(input)) {}
  void Read(std::vector<PadKey>& out) override;
  int WaitDescriptor() const override { return input_->PollDescriptor(); }

 private:
  std::unique_ptr<platform::AlsaMidiInput> input_;
  std::vector<platform::MidiNoteEvent> notes_;
};

}  // namespace tam
