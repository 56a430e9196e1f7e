#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/midi_sink.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace tam::platform {

// How the built-in synthesizer is made.
struct FluidSynthOptions {
  int sample_rate = 48000;  // the rate the audio stream really runs at
  std::string soundfont;    // the soundfont file, loaded whole before the first render
  bool reverb = true;
  bool chorus = false;
  // FluidSynth's output gain before our master volume. Our songs are arranged with their
  // channels about where General MIDI arrangements keep them (volumes near 100); at this gain
  // they sit in play, with the soft band, at the RMS level of our menu music (-23 dBFS), and
  // with the full band their loudest moments stay below -1 dBFS (tests/e2e/sound_levels.sh).
  double gain = 0.74;
  int polyphony = 256;
};

// FluidSynth as a MIDI sink: settings and synth only, no audio driver of its own. The whole
// soundfont is loaded at creation (no dynamic sample loading, no memory locking), and the
// synth runs without its internal lock: after creation only one thread may use it.
class FluidSynth final : public MidiSink {
 public:
  // The synth, or nullptr with `error` set when the settings, the synth or the soundfont fail.
  static std::unique_ptr<FluidSynth> Create(const FluidSynthOptions& options, std::string* error);
  ~FluidSynth() override;
  FluidSynth(const FluidSynth&) = delete;
  FluidSynth& operator=(const FluidSynth&) = delete;

  void Send(uint8_t status, uint8_t data1, uint8_t data2) override;
  void SysEx(std::span<const uint8_t> message) override;
  // Always renders (overwrites `out`) and answers true.
  bool Render(float* out, size_t frames) override;
  size_t BlockFrames() const override { return block_frames_; }
  uint64_t Position() const override { return position_; }

  // Voices sounding now (for measures and tests; same thread as the rendering).
  int ActiveVoices() const;
  int SampleRate() const { return sample_rate_; }

 private:
  FluidSynth() = default;

  struct SettingsDeleter {
    void operator()(_fluid_hashtable_t* settings) const;
  };
  struct SynthDeleter {
    void operator()(_fluid_synth_t* synth) const;
  };
  // Declared settings first, so the synth (which uses them) goes first.
  std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings_;
  std::unique_ptr<_fluid_synth_t, SynthDeleter> synth_;
  size_t block_frames_ = 64;
  uint64_t position_ = 0;
  int sample_rate_ = 48000;
};

}  // namespace tam::platform
