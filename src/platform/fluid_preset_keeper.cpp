#include "platform/fluid_preset_keeper.h"

#include <fluidsynth.h>

namespace tam::platform {

namespace {

constexpr int kRehearsalChannels = 16;  // the channels a song plays on

}  // namespace

void SendSysExTo(fluid_synth_t* synth, std::span<const uint8_t> message) {
  size_t begin = 0;
  size_t end = message.size();
  if (begin < end && (message[begin] == 0xF0 || message[begin] == 0xF7)) ++begin;
  if (end > begin && message[end - 1] == 0xF7) --end;
  if (end <= begin) return;
  fluid_synth_sysex(synth, reinterpret_cast<const char*>(message.data() + begin), static_cast<int>(end - begin),
                    nullptr, nullptr, nullptr, 0);
}

void FluidPresetKeeper::SettingsDeleter::operator()(fluid_settings_t* settings) const {
  delete_fluid_settings(settings);
}

FluidPresetKeeper::Helper::~Helper() {
  if (!synth) return;
  // Its channels let go of their presets while the soundfont is still its own; then the
  // soundfont leaves it, so that deleting it leaves the soundfont to its owner.
  const int channels = fluid_synth_count_midi_channels(synth);
  for (int channel = 0; channel < channels; ++channel) fluid_synth_unset_program(synth, channel);
  if (soundfont) fluid_synth_remove_sfont(synth, soundfont);
  delete_fluid_synth(synth);
}

bool FluidPresetKeeper::MakeHelper(Helper& helper, int channels, fluid_sfont_t* soundfont, std::string* error) {
  helper.settings.reset(new_fluid_settings());
  fluid_settings_t* s = helper.settings.get();
  // The least a synthesizer can be: it selects presets and never sounds. Bank selection and
  // system-exclusive handling keep FluidSynth's defaults, as the synthesizer it keeps for does.
  const bool set = s && fluid_settings_setint(s, "synth.midi-channels", channels) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.polyphony", 1) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.threadsafe-api", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.cpu-cores", 1) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.reverb.active", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.chorus.active", 0) == FLUID_OK;
  if (!set) {
    if (error) *error = "FluidSynth refused a setting of the preset keeper";
    return false;
  }
  helper.synth = new_fluid_synth(s);
  if (!helper.synth) {
    if (error) *error = "cannot create the preset keeper's synthesizer";
    return false;
  }
  helper.soundfont_id = fluid_synth_add_sfont(helper.synth, soundfont);
  if (helper.soundfont_id == FLUID_FAILED) {
    if (error) *error = "the preset keeper cannot share the soundfont";
    return false;
  }
  helper.soundfont = soundfont;
  // A new synthesizer's channels have nothing to select until now; they select nothing yet.
  for (int channel = 0; channel < channels; ++channel) fluid_synth_unset_program(helper.synth, channel);
  return true;
}

std::unique_ptr<FluidPresetKeeper> FluidPresetKeeper::Create(fluid_synth_t* synth, int soundfont_id, std::string* error) {
  fluid_sfont_t* soundfont = fluid_synth_get_sfont_by_id(synth, soundfont_id);
  if (!soundfont) {
    if (error) *error = "the preset keeper finds no soundfont";
    return nullptr;
  }
  std::unique_ptr<FluidPresetKeeper> keeper(new FluidPresetKeeper());
  if (!MakeHelper(keeper->rehearsal_, kRehearsalChannels, soundfont, error)) return nullptr;
  if (!MakeHelper(keeper->holding_, kCapacity, soundfont, error)) return nullptr;
  // Adding the soundfont numbers it anew in each synthesizer; every one must know it by the
  // number it has in the synthesizer it is kept for.
  if (keeper->rehearsal_.soundfont_id != soundfont_id || keeper->holding_.soundfont_id != soundfont_id) {
    if (error) *error = "the preset keeper's soundfont has another number";
    return nullptr;
  }
  for (int channel = kCapacity - 1; channel >= 0; --channel) keeper->free_channels_.push_back(channel);
  return keeper;
}

FluidPresetKeeper::~FluidPresetKeeper() = default;

void FluidPresetKeeper::Note(int channel) {
  fluid_preset_t* preset = fluid_synth_get_channel_preset(rehearsal_.synth, channel);
  if (!preset) return;
  const PresetNumber number{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
  if (!met_.insert(number).second || held_.contains(number)) return;
  // Held at once: the rehearsal's next program change on this channel must not free what the
  // song will select again.
  if (free_channels_.empty()) {
    ++keeping_.refused;
    return;
  }
  const int holder = free_channels_.back();
  if (fluid_synth_program_select(holding_.synth, holder, holding_.soundfont_id, number.bank, number.program) !=
      FLUID_OK) {
    ++keeping_.refused;
    return;
  }
  free_channels_.pop_back();
  held_[number] = holder;
  ++keeping_.added;
}

PresetKeeping FluidPresetKeeper::Keep(std::span<const MidiMessage> messages) {
  met_.clear();
  keeping_ = {};
  fluid_synth_t* rehearsal = rehearsal_.synth;
  fluid_synth_system_reset(rehearsal);
  for (int channel = 0; channel < kRehearsalChannels; ++channel) Note(channel);
  for (const MidiMessage& message : messages) {
    if (!message.sysex.empty()) {
      // A reset, a part made a drum part: any channel may select something else now.
      SendSysExTo(rehearsal, message.sysex);
      for (int channel = 0; channel < kRehearsalChannels; ++channel) Note(channel);
      continue;
    }
    const int channel = message.status & 0x0F;
    switch (message.status & 0xF0) {
      case 0xB0:  // bank select takes effect at the next program change; a mode message may reset
        fluid_synth_cc(rehearsal, channel, message.data1, message.data2);
        Note(channel);
        break;
      case 0xC0:
        fluid_synth_program_change(rehearsal, channel, message.data1);
        Note(channel);
        break;
      default:
        break;
    }
  }
  // The rehearsal holds nothing between runs, so that a preset let go is freed.
  for (int channel = 0; channel < kRehearsalChannels; ++channel) fluid_synth_unset_program(rehearsal, channel);
  for (auto it = held_.begin(); it != held_.end();) {
    if (met_.contains(it->first)) {
      ++it;
      continue;
    }
    fluid_synth_unset_program(holding_.synth, it->second);
    free_channels_.push_back(it->second);
    it = held_.erase(it);
    ++keeping_.let_go;
  }
  keeping_.kept = held_.size();
  return keeping_;
}

std::vector<PresetNumber> FluidPresetKeeper::Kept() const {
  std::vector<PresetNumber> kept;
  kept.reserve(held_.size());
  for (const auto& [number, channel] : held_) kept.push_back(number);
  return kept;
}

}  // namespace tam::platform
