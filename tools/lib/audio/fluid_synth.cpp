/*
 * Sets up a FluidSynth instance with one soundfont and pulls stereo audio from it on demand.
 * Render moves the synth forward by as many frames as the buffer holds, so a caller renders up to
 * an event's frame before sending that event.
 */
#include "audio/fluid_synth.h"

namespace tam::tools {

Result<std::unique_ptr<FluidSynth>> FluidSynth::Create(const FluidOptions& options,
                                                       const std::string& soundfont) {
  using R = Result<std::unique_ptr<FluidSynth>>;
  // FluidSynth's own chatter (soundfont sample notes, debug lines) is not for our build log.
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  // These handlers apply to the whole process; warnings and errors keep theirs.
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  // Owned from here on, so each early return below frees whatever was already created.
  std::unique_ptr<FluidSynth> fs(new FluidSynth());
  fs->settings_ = new_fluid_settings();
  if (!fs->settings_) return R::Fail("FluidSynth: cannot create settings");
  fluid_settings_t* s = fs->settings_;
  // The synth is built from these settings, so they are filled in before new_fluid_synth.
  fluid_settings_setnum(s, "synth.sample-rate", options.sample_rate);
  fluid_settings_setnum(s, "synth.gain", options.gain);
  fluid_settings_setint(s, "synth.polyphony", 256);
  fluid_settings_setint(s, "synth.reverb.active", 1);
  fluid_settings_setnum(s, "synth.reverb.room-size", options.reverb.room);
  fluid_settings_setnum(s, "synth.reverb.damp", options.reverb.damp);
  fluid_settings_setnum(s, "synth.reverb.width", options.reverb.width);
  fluid_settings_setnum(s, "synth.reverb.level", options.reverb.level);
  fluid_settings_setint(s, "synth.chorus.active", options.chorus.enabled ? 1 : 0);
  fluid_settings_setint(s, "synth.chorus.nr", options.chorus.voices);
  fluid_settings_setnum(s, "synth.chorus.level", options.chorus.level);
  fluid_settings_setnum(s, "synth.chorus.speed", options.chorus.speed);
  fluid_settings_setnum(s, "synth.chorus.depth", options.chorus.depth);
  fs->synth_ = new_fluid_synth(s);
  if (!fs->synth_) return R::Fail("FluidSynth: cannot create the synthesiser");
  // The 1 makes the channels pick their presets again from the new soundfont.
  if (fluid_synth_sfload(fs->synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
    return R::Fail("FluidSynth cannot load soundfont " + soundfont);
  }
  return R::Ok(std::move(fs));
}

FluidSynth::~FluidSynth() {
  // The synth uses the settings, so it goes first. Either may be null after a failed Create.
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

bool FluidSynth::Render(std::span<float> out) {
  const int frames = static_cast<int>(out.size() / 2);
  if (frames == 0) return true;
  // Both channels share one buffer: left starts at 0, right at 1, each stepping by 2.
  return fluid_synth_write_float(synth_, frames, out.data(), 0, 2, out.data(), 1, 2) == FLUID_OK;
}

}  // namespace tam::tools
