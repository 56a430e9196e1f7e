/*
 * Drives a FluidSynth synthesizer as a MIDI sink. Create applies the settings, builds the synth
 * and loads the soundfont; after that Send and SysEx change the synth's state and Render draws
 * stereo samples from it while counting frames. During Create, FluidSynth's errors collect in a
 * local string through a file-wide pointer, and both the failure and the success path mute the log
 * and clear that pointer. The pointer and the log functions are shared by the whole process, so
 * two Create calls must not overlap.
 */
#include "platform/fluid_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <vector>

namespace tam::platform {

namespace {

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
  // Each failure leaves through here, so the callback is detached before the string it writes to
  // goes out of scope. With "a; b" collected, the error reads "cannot create FluidSynth settings
  // (a; b)".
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
  // rules (a lock, a page fault on demand-loaded samples) or play at the wrong rate.
  const bool set = fluid_settings_setnum(s, "synth.sample-rate", options.sample_rate) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.threadsafe-api", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.dynamic-sample-loading", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.lock-memory", 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.cpu-cores", 1) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.polyphony", options.polyphony) == FLUID_OK &&
                   fluid_settings_setnum(s, "synth.gain", options.gain) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.reverb.active", options.reverb ? 1 : 0) == FLUID_OK &&
                   fluid_settings_setint(s, "synth.chorus.active", options.chorus ? 1 : 0) == FLUID_OK;
  if (!set) return fail("FluidSynth refused a setting");
  fs->synth_.reset(new_fluid_synth(s));
  if (!fs->synth_) return fail("cannot create the FluidSynth synthesizer");
  // The final 1 makes FluidSynth reassign the channels' presets, so that they play from the font
  // just loaded.
  if (fluid_synth_sfload(fs->synth_.get(), options.soundfont.c_str(), 1) == FLUID_FAILED) {
    return fail("cannot load the soundfont " + options.soundfont);
  }
  // The lower bound of 1 keeps a zero or negative answer from becoming a block of no frames or,
  // after the cast, a huge one.
  fs->block_frames_ = static_cast<size_t>(std::max(1, fluid_synth_get_internal_bufsize(fs->synth_.get())));
  fs->sample_rate_ = options.sample_rate;
  SilenceFluidLog();
  g_creation_log = nullptr;
  return fs;
}

FluidSynth::~FluidSynth() = default;

void FluidSynth::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  fluid_synth_t* synth = synth_.get();
  // The low four bits hold the channel and the high four the command: 0x93 is a note-on for
  // channel 3, counted from 0.
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
      // MIDI defines a note-on with velocity 0 as a note-off.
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
    // The bend is a 14-bit value with the low seven bits first: data1 = 0 and data2 = 64 give
    // 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    // System messages (0xF0 and up) and bytes without the status bit are ignored here; system
    // exclusive data goes through SysEx.
    default: break;
  }
}

void FluidSynth::SysEx(std::span<const uint8_t> message) {
  // FluidSynth takes the bytes between F0 and F7.
  size_t begin = 0;
  size_t end = message.size();
  // Either frame byte may be absent: F0 41 F7 and a bare 41 both pass on 41. An empty message, or
  // one with only frame bytes, leaves nothing to send and returns below.
  if (begin < end && message[begin] == 0xF0) ++begin;
  if (end > begin && message[end - 1] == 0xF7) --end;
  if (end <= begin) return;
  fluid_synth_sysex(synth_.get(), reinterpret_cast<const char*>(message.data() + begin),
                    static_cast<int>(end - begin), nullptr, nullptr, nullptr, 0);
}

bool FluidSynth::Render(float* out, size_t frames) {
  // Left starts at index 0 and right at 1, both stepping by 2, so the samples interleave and `out`
  // must hold 2 * frames floats: 128 for 64 frames.
  fluid_synth_write_float(synth_.get(), static_cast<int>(frames), out, 0, 2, out, 1, 2);
  // Counts frames and not single samples, so dividing by the sample rate gives seconds rendered.
  position_ += frames;
  return true;
}

int FluidSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(synth_.get()); }

}  // namespace tam::platform
