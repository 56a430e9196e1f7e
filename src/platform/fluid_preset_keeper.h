#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/midi_sink.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_sfont_t;

namespace tam::platform {

// A preset of a soundfont: its bank and program numbers.
struct PresetNumber {
  int bank = 0;
  int program = 0;
  auto operator<=>(const PresetNumber&) const = default;
};

// Hands a system-exclusive message (whole, from F0 or F7 on) to a FluidSynth synthesizer, which
// takes the bytes between F0 and F7; nothing for a message with no bytes between them.
void SendSysExTo(_fluid_synth_t* synth, std::span<const uint8_t> message);

// What one Keep did.
struct PresetKeeping {
  size_t kept = 0;     // presets kept from now on
  size_t added = 0;    // of them, kept by this call (their samples loaded now when no channel had them)
  size_t let_go = 0;   // presets kept before that are no longer (their samples freed unless in use)
  size_t refused = 0;  // presets met beyond what can be kept (they load when selected)
};

// Keeps the presets that a run of MIDI messages selects loaded in a synthesizer that loads a
// preset's samples only while a channel selects it (FluidSynth's dynamic sample loading), so that
// a program change while it plays finds them in memory. Two small synthesizers share its
// soundfont: a rehearsal one that goes through the messages as the synthesizer will (FluidSynth's
// own bank and fallback rules decide what is selected), and a holding one whose channels each
// keep one preset selected, which keeps that preset's samples loaded whatever the synthesizer's
// own channels select. They share the soundfont's counts of who selects what with the
// synthesizer: only one thread may use the three at a time.
class FluidPresetKeeper {
 public:
  // Presets that can be kept at once: the holding synthesizer's channels (FluidSynth's most).
  static constexpr int kCapacity = 256;

  // The keeper of `synth`'s soundfont `soundfont_id`, or nullptr with `error` set. Keeps nothing
  // yet: the synthesizer's own channels keep what they select.
  static std::unique_ptr<FluidPresetKeeper> Create(_fluid_synth_t* synth, int soundfont_id, std::string* error);
  // Lets go of every preset kept; the synthesizer (and its soundfont) must still be there.
  ~FluidPresetKeeper();
  FluidPresetKeeper(const FluidPresetKeeper&) = delete;
  FluidPresetKeeper& operator=(const FluidPresetKeeper&) = delete;

  // Keeps every preset that `messages` (channel messages and system exclusive, sent in order
  // after a reset) select on any channel, and the presets a reset gives the channels; lets go of
  // the presets kept before that are not among them. Loads the samples of the new ones from the
  // soundfont file on the calling thread.
  PresetKeeping Keep(std::span<const MidiMessage> messages);
  // The presets kept now, in order.
  std::vector<PresetNumber> Kept() const;

 private:
  struct SettingsDeleter {
    void operator()(_fluid_hashtable_t* settings) const;
  };
  // A synthesizer of the keeper: its settings, and the soundfont it shares (removed before it
  // goes, so deleting it never frees the soundfont).
  struct Helper {
    std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings;
    _fluid_synth_t* synth = nullptr;
    int soundfont_id = -1;
    _fluid_sfont_t* soundfont = nullptr;
    ~Helper();
  };
  FluidPresetKeeper() = default;
  static bool MakeHelper(Helper& helper, int channels, _fluid_sfont_t* soundfont, std::string* error);
  // The preset the rehearsal's channel `channel` selects now, when it selects one.
  void Note(int channel);

  Helper rehearsal_;
  Helper holding_;
  std::map<PresetNumber, int> held_;  // preset -> the holding channel that selects it
  std::vector<int> free_channels_;    // holding channels that select nothing
  std::set<PresetNumber> met_;        // Keep: the presets met so far
  PresetKeeping keeping_;             // Keep: what it did so far
};

}  // namespace tam::platform
