#pragma once
#include <fluidsynth.h>

#include <memory>
#include <span>
#include <string>

#include "audio/composition.h"
#include "common/result.h"

namespace tam::tools {

struct FluidOptions {
  int sample_rate = 44100;
  double gain = 0.3;
  ReverbSettings reverb;
  ChorusSettings chorus;
};

// A FluidSynth synthesiser without an audio driver: we pull its output block by block.
// Owns the settings and the synth (deleted in the right order) and one loaded soundfont.
class FluidSynth {
 public:
  // Creates the synth and loads the soundfont.
  static Result<std::unique_ptr<FluidSynth>> Create(const FluidOptions& options,
                                                    const std::string& soundfont);
  ~FluidSynth();
  FluidSynth(const FluidSynth&) = delete;
  FluidSynth& operator=(const FluidSynth&) = delete;

  // Channel messages, taking effect at the next rendered frame (channels and programs 0-based).
  void NoteOn(int channel, int key, int velocity) { fluid_synth_noteon(synth_, channel, key, velocity); }
  void NoteOff(int channel, int key) { fluid_synth_noteoff(synth_, channel, key); }
  void Control(int channel, int controller, int value) { fluid_synth_cc(synth_, channel, controller, value); }
  void Program(int channel, int program) { fluid_synth_program_change(synth_, channel, program); }
  // Renders the next frames as interleaved stereo into `out` (2 values a frame).
  bool Render(std::span<float> out);

 private:
  FluidSynth() = default;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

}  // namespace tam::tools
