#include "platform/fluid_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/regular_file.h"

namespace tam::platform {

namespace {

constexpr uint8_t kGmSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// The synthesizer whose call is running on this thread, and what the call is: a read of the
// soundfont file counts for it (FluidSynth reads on the thread that selects a preset).
thread_local FluidSynth* t_reading_synth = nullptr;
thread_local FluidSynth::ReadPhase t_read_phase = FluidSynth::ReadPhase::kLoading;

// Marks the calls into FluidSynth that may read the soundfont, for the time of one call.
class ReadScope {
 public:
  ReadScope(FluidSynth* synth, FluidSynth::ReadPhase phase)
      : synth_(t_reading_synth), phase_(t_read_phase) {
    t_reading_synth = synth;
    t_read_phase = phase;
  }
  ~ReadScope() {
    t_reading_synth = synth_;
    t_read_phase = phase_;
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  FluidSynth* synth_;
  FluidSynth::ReadPhase phase_;
};

// The soundfont file as FluidSynth reads it: opened as every file of the player's is (never
// waiting on a FIFO in its place), every read counted for the synthesizer that asked for it.
struct SoundFontFile {
  FILE* stream = nullptr;
  FluidSynth* synth = nullptr;
  FluidSynth::ReadPhase phase = FluidSynth::ReadPhase::kLoading;
};

void* OpenSoundFont(const char* path) {
  FILE* stream = RegularFile::Open(path).ReleaseAsStream();
  if (!stream) return nullptr;
  return new SoundFontFile{stream, t_reading_synth, t_read_phase};
}

int ReadSoundFont(void* buffer, fluid_long_long_t count, void* handle) {
  auto* file = static_cast<SoundFontFile*>(handle);
  if (file->synth) file->synth->CountRead(file->phase);
  if (count < 0) return FLUID_FAILED;
  if (count == 0) return FLUID_OK;
  return std::fread(buffer, static_cast<size_t>(count), 1, file->stream) == 1 ? FLUID_OK : FLUID_FAILED;
}

int SeekSoundFont(void* handle, fluid_long_long_t offset, int origin) {
  auto* file = static_cast<SoundFontFile*>(handle);
  return fseeko(file->stream, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellSoundFont(void* handle) {
  return static_cast<fluid_long_long_t>(ftello(static_cast<SoundFontFile*>(handle)->stream));
}

int CloseSoundFont(void* handle) {
  auto* file = static_cast<SoundFontFile*>(handle);
  const int closed = std::fclose(file->stream);
  delete file;
  return closed == 0 ? FLUID_OK : FLUID_FAILED;
}

// FluidSynth's messages while a synth is made: kept for the error text of a failed creation.
std::string* g_creation_log = nullptr;

// Joins several messages with "; ", so errors "a" and "b" are kept as "a; b".
void KeepCreationMessage(int level, const char* message, void*) {
  if (g_creation_log && (level == FLUID_ERR || level == FLUID_PANIC) && message) {
    if (!g_creation_log->empty()) *g_creation_log += "; ";
    *g_creation_log += message;
  }
}

// After creation FluidSynth may only speak from the audio thread, where nothing may print or
// lock: its messages are dropped.
void SilenceFluidLog() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
}

}  // namespace

void FluidSynth::SettingsDeleter::operator()(fluid_settings_t* settings) const {
  delete_fluid_settings(settings);
}

void FluidSynth::SynthDeleter::operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }

std::unique_ptr<FluidSynth> FluidSynth::Create(const FluidSynthOptions& options, std::string* error) {
  std::string log;
  g_creation_log = &log;
  for (int level : {FLUID_PANIC, FLUID_ERR}) fluid_set_log_function(level, &KeepCreationMessage, nullptr);
  for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  auto fail = [&](const std::string& what) -> std::unique_ptr<FluidSynth> {
    SilenceFluidLog();
    g_creation_log = nullptr;
    if (error) *error = log.empty() ? what : what + " (" + log + ")";
    return nullptr;
  };

  std::unique_ptr<FluidSynth> fs(new FluidSynth());
  fs->settings_.reset(new_fluid_settings());
  if (!fs->settings_) return fail("cannot create FluidSynth settings");
  fluid_settings_t* s = fs->settings_.get();
  // Each setting is checked: a FluidSynth without one of them would break the audio thread's
  // rules (a lock, memory locked page by page) or play at the wrong rate. Samples load when a
  // preset is selected: the keeper selects what a song needs before it plays.
  const bool set = fluid_settings_setnum(s, "synth.sample-rate", options.sample_rate) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.threadsafe-api", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.dynamic-sample-loading", 1) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.lock-memory", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.cpu-cores", 1) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.polyphony", options.polyphony) == FLUID_OK &&
                   fluid_settings_setnum(s, "synth.gain", options.gain) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.reverb.active", options.reverb ? 1 : 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.chorus.active", options.chorus ? 1 : 0) == FLUID_OK;
  if (!set) return fail("FluidSynth refused a setting");
  fs->synth_.reset(new_fluid_synth(s));
  if (!fs->synth_) return fail("cannot create the FluidSynth synthesizer");
  fluid_sfloader_t* loader = new_fluid_defsfloader(s);
  if (!loader) return fail("cannot create the soundfont loader");
  fluid_sfloader_set_callbacks(loader, &OpenSoundFont, &ReadSoundFont, &SeekSoundFont, &TellSoundFont,
                               &CloseSoundFont);
  fluid_synth_add_sfloader(fs->synth_.get(), loader);  // the synth owns it, and tries it first
  ReadScope reading(fs.get(), ReadPhase::kLoading);
  const int soundfont_id = fluid_synth_sfload(fs->synth_.get(), options.soundfont.c_str(), 1);
  if (soundfont_id == FLUID_FAILED) return fail("cannot load the soundfont " + options.soundfont);
  std::string keeper_error;
  fs->keeper_ = FluidPresetKeeper::Create(fs->synth_.get(), soundfont_id, &keeper_error);
  if (!fs->keeper_) return fail(keeper_error);
  fs->block_frames_ = static_cast<size_t>(std::max(1, fluid_synth_get_internal_bufsize(fs->synth_.get())));
  fs->sample_rate_ = options.sample_rate;
  SilenceFluidLog();
  g_creation_log = nullptr;
  return fs;
}

FluidSynth::~FluidSynth() = default;

void FluidSynth::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  ReadScope reading(this, ReadPhase::kPlaying);
  fluid_synth_t* synth = synth_.get();
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
      if (data2 == 0) {
        fluid_synth_noteoff(synth, channel, data1);
      } else {
        fluid_synth_noteon(synth, channel, data1, data2);
      }
      break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    default: break;
  }
}

void FluidSynth::SysEx(std::span<const uint8_t> message) {
  ReadScope reading(this, ReadPhase::kPlaying);
  SendSysExTo(synth_.get(), message);
}

bool FluidSynth::Render(float* out, size_t frames) {
  ReadScope reading(this, ReadPhase::kPlaying);
  fluid_synth_write_float(synth_.get(), static_cast<int>(frames), out, 0, 2, out, 1, 2);
  position_ += frames;
  return true;
}

void FluidSynth::KeepSoundsFor(std::span<const MidiMessage> messages, SinkReset reset) {
  ReadScope reading(this, ReadPhase::kLoading);
  // The reset first: the channels leave the last song's presets here, so those the next one
  // does not need are freed on this thread, not the audio thread.
  if (reset == SinkReset::kFirst) SendSysExTo(synth_.get(), kGmSystemOn);
  last_keeping_ = keeper_->Keep(messages);
}

int FluidSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(synth_.get()); }

std::optional<PresetNumber> FluidSynth::ChannelPreset(int channel) const {
  fluid_preset_t* preset = fluid_synth_get_channel_preset(synth_.get(), channel);
  if (!preset) return std::nullopt;
  return PresetNumber{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}

SoundFontReads FluidSynth::SoundFontReadCount() const {
  return {loading_reads_.load(std::memory_order_relaxed), playing_reads_.load(std::memory_order_relaxed)};
}

void FluidSynth::CountRead(ReadPhase phase) {
  (phase == ReadPhase::kPlaying ? playing_reads_ : loading_reads_).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tam::platform
