#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fluid_preset_keeper.h"
#include "platform/midi_sink.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace tam::platform {

// How the built-in synthesizer is made.
struct FluidSynthOptions {
  int sample_rate = 48000;  // the rate the audio stream really runs at
  std::string soundfont;    // the soundfont file: its presets' samples load when they are kept or selected
  bool reverb = true;
  bool chorus = false;
  // FluidSynth's output gain before our master volume. Our songs are arranged with their
  // channels about where General MIDI arrangements keep them (volumes near 100); at this gain
  // they sit in play, with the soft band, at the RMS level of our menu music (-23 dBFS), and
  // with the full band their loudest moments stay below -1 dBFS (tests/e2e/sound_levels.sh).
  double gain = 0.74;
  int polyphony = 256;
};

// How many times the synthesizer has read from its soundfont file, by what it was doing.
struct SoundFontReads {
  uint64_t loading = 0;  // while it was made, or kept sounds (KeepSoundsFor): off the audio thread
  uint64_t playing = 0;  // inside Send, SysEx or Render: a preset selected that no one had kept
};

// FluidSynth as a MIDI sink: settings and synth only, no audio driver of its own. The soundfont's
// presets are read at creation and their samples only while something selects them (dynamic
// sample loading, no memory locking): at creation the presets a reset gives the channels (the
// piano and the standard drum kit), then what KeepSoundsFor keeps before a segment plays, so that
// the audio thread never waits on the file. The synth runs without its internal lock: after
// creation only one thread at a time may use it.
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
  // Keeps loaded every preset `messages` select (see MidiSink and FluidPresetKeeper).
  void KeepSoundsFor(std::span<const MidiMessage> messages, SinkReset reset) override;
  // What the last KeepSoundsFor did (same thread as it).
  const PresetKeeping& LastKeeping() const { return last_keeping_; }

  // Voices sounding now (for measures and tests; same thread as the rendering).
  int ActiveVoices() const;
  int SampleRate() const { return sample_rate_; }
  // The presets kept now (same thread as KeepSoundsFor).
  std::vector<PresetNumber> KeptPresets() const { return keeper_->Kept(); }
  // The preset that `channel` selects now, or nullopt (same thread as the rendering).
  std::optional<PresetNumber> ChannelPreset(int channel) const;
  // The reads from the soundfont file so far (any thread).
  SoundFontReads SoundFontReadCount() const;

  // Which of the read counts a read of the soundfont file goes to.
  enum class ReadPhase { kLoading, kPlaying };
  // Counts one read of the soundfont file (its file callbacks, on the thread that reads).
  void CountRead(ReadPhase phase);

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
  std::unique_ptr<FluidPresetKeeper> keeper_;  // declared after the synth: it goes first
  PresetKeeping last_keeping_;
  std::atomic<uint64_t> loading_reads_{0};
  std::atomic<uint64_t> playing_reads_{0};
  size_t block_frames_ = 64;
  uint64_t position_ = 0;
  int sample_rate_ = 48000;
};

}  // namespace tam::platform
