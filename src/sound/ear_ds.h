#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "sound/music_start.h"
#include "sound/performance_types.h"
#include "sound/soundfont_loader.h"

namespace tam {

class MusicPortList;
class Performance;
struct MidiSequence;

// How the music side is set up (from the settings).
struct MusicOptions {
  std::string soundfont;  // a soundfont file tried before the system's General MIDI soundfonts
  bool reverb = true;
  bool chorus = false;
  const platform::Clock* clock = nullptr;  // the time between audio blocks; null: real time
};

// The sound engine. This is its sound-effect side: the sound device (an audio stream and its
// mixer), on which every CWaveSound makes its buffer, and the master volume (0..100) that every
// sound copies; and its music side: the performance (music time on the stream's sample clock,
// one MIDI segment played through the message filter, notes sent by the program) whose
// synthesizer is mixed into the same stream, and the list of output ports.
class CEarDS {
 public:
  // Builds the engine on `device`, which it owns from here on. A missing device is fatal
  // ("DirectSound Error DSERR_NODRIVER", then " (<why_no_device>)" when that is given: what
  // went wrong on this system); if the fatal handler returns, the engine is left without a
  // device. On success the volume is applied once (ChangeVolume(0)).
  explicit CEarDS(std::unique_ptr<platform::AudioDevice> device, const std::string& why_no_device = {});
  // Shuts the music side down and closes the sound device. Every sound must be unloaded first.
  ~CEarDS();
  CEarDS(const CEarDS&) = delete;
  CEarDS& operator=(const CEarDS&) = delete;

  // The engine created last and still alive (the program has one); nullptr when none.
  static CEarDS* Instance();

  // True when the engine has its sound device.
  bool HasDevice() const { return device_ != nullptr; }
  // Main thread, every frame: a device whose stream has not started within its grace (see
  // AudioDevice::WatchStart) is fatal as a missing one is ("DirectSound Error DSERR_NODRIVER
  // (<what happened>)"). Never waits.
  void WatchStream();
  // The sound device and its mixer; nullptr without a device.
  platform::AudioDevice* Device() { return device_.get(); }
  platform::Mixer* GetMixer() { return device_ ? &device_->GetMixer() : nullptr; }

  // Steps the master volume by `step` when the result stays within 0..100 (else nothing
  // happens): volume and copy := the result, the volume listener hears the step (also 0), the
  // attenuation is traced ("Volume %d -> %ld\n") and given to the music side.
  void ChangeVolume(int step);
  // The master volume, 0..100.
  int MasterVolume() const { return master_volume_; }
  // Stores the master volume (clamped to 0..100) without applying it or updating the copy,
  // as the settings load and the volume gauge do; ChangeVolume(0) applies it.
  void SetMasterVolume(int volume);
  // The copy of the master volume that the stages read when they re-apply the volume.
  int Volume() const { return volume_copy_; }
  // The master volume as an attenuation in hundredths of a decibel (for the music side).
  int32_t MasterAttenuation() const;

  // The shell's listener for volume steps: plays the current stage's volume-up (step > 0) or
  // volume-down (step < 0) sound and re-applies the stage's volume. Main thread only.
  void SetVolumeListener(std::function<void(int step)> listener) { volume_listener_ = std::move(listener); }

  // ---- Music side. Main thread, except SongClock, SendNote and SendNoteGate (also the controller thread).

  // Starts the music once: the built-in synthesizer at the device's rate with its soundfont,
  // the port list, the performance mixed into the stream, the master volume. A second call
  // only logs. No soundfont, no synthesizer or no device is fatal ("DirectMusic Error ...").
  void InitMusic(const MusicOptions& options = {});
  // InitMusic in two halves: StartMusic begins loading the soundfont on a worker thread (the
  // sound effects work meanwhile; the music side is not initialised yet); FinishMusic, on the
  // main thread, completes the start once the soundfont is loaded (or waits for it with
  // MusicWait::kYes) and answers MusicInitialized. Failures are fatal as in InitMusic.
  // `make`, when given, builds the synthesizer on the worker instead of the soundfont search of
  // `options` (tests hold the loading back with it).
  void StartMusic(const MusicOptions& options = {}, SoundFontLoader::Maker make = {});
  bool FinishMusic(MusicWait wait);
  // True between StartMusic and the FinishMusic that completes it.
  bool MusicStarting() const { return loader_ != nullptr; }
  // Stops and frees the music side (the performance leaves the stream first).
  void ShutdownMusic();
  bool MusicInitialized() const { return music_initialized_; }

  // Stops play; answers 1 when port `index` is in use afterwards, 0 for an index outside the
  // list or a port that cannot be opened (its reason is then in LastPortError).
  int SelectPort(int index);
  // The port list: its length (0 before InitMusic), the description of entry `index`, the
  // index in use and the reason the last port failed to open.
  int PortCount() const;
  std::string PortDescription(int index) const;
  int CurrentPortIndex() const { return current_port_; }
  const std::string& LastPortError() const { return last_port_error_; }

  // Loads the Standard MIDI File at `path` as the segment, stopped. A loaded segment is first
  // stopped and unloaded, and a General MIDI reset sent. A file that cannot be read as one
  // answers false, leaves nothing loaded and says why in `error` (when given), traced.
  bool LoadMusic(const std::string& path, std::string* error = nullptr);
  // Plays the loaded segment from the next beat, `lead_in_ticks` of music time later (the song
  // clock reads -lead_in_ticks at that beat); its start in music time is kept.
  void Play(int32_t lead_in_ticks = 0);
  // Stops the segment (only when playing): every note ends; the segment start becomes 0.
  void Stop();
  bool MusicLoaded() const { return loaded_; }
  // The loaded segment's events (its tempo map), or null when nothing is loaded.
  const MidiSequence* LoadedSegment() const;
  bool MusicPlaying() const { return playing_; }
  // The music time at which the playing segment starts (0 when stopped).
  int64_t SegmentStart() const { return segment_start_; }

  // The performance's tempo becomes `bpm` now (0 means 120); 0, or the failure's MusicError.
  int SendTempo(double bpm);

  // Practice: the song's transport while the segment plays (each answers false, changing
  // nothing, when the music is not playing or its queue is full).
  // Music time runs at `share` (0 < share <= 1) of the song's tempo; Stop restores the full speed.
  bool SetMusicSpeed(double share);
  // The song goes on from its tick `tick`: as soon as the audio thread takes it, the song clock
  // reads that tick (a little below it until then); every note ends, the segment's programs,
  // controllers and tempo in force there are sent, and a hold not reached yet is dropped.
  bool SeekSong(int32_t tick);
  // The song clock stands once it reaches `song_tick` (fractional ticks), at once when it has.
  bool HoldSongAt(double song_tick);
  // The song clock stands from now on; ResumeSong lets it run again.
  bool HoldSong();
  bool ResumeSong();
  // Every sounding note ends now.
  bool EndSoundingNotes();
  // A note: at once, or at segment start + its start time. Failing to send is fatal.
  void SendNote(const MusicNote& note, NoteTiming timing);
  // A held note: on sounds until ended; off ends the sounding note of that key and channel.
  // 0, or the failure's MusicError.
  int SendNoteGate(const MusicNote& note, NoteGate gate);
  // The General MIDI System On message, now.
  void SendGmReset();
  // Marks the calling thread as the controller thread (call once, on that thread).
  static void MarkControllerThread();

  // The sound device's output latency in microseconds (see AudioDevice::OutputLatencyFrames);
  // 0 without a device.
  int64_t OutputLatencyMicros() const;
  // Music time now, in ticks (0 before the music starts).
  int64_t MusicTime();
  // The audio stream's sample clock now, in microseconds (0 before the music starts): the time
  // that music time is read at, without the tempo (what a chart's own tempo map is applied to).
  double StreamMicros();
  // The song clock: music time now minus the segment start.
  int32_t SongClock();
  // The song object's tempo that the message filter compares with (whole beats per minute).
  void SetSongTempo(int bpm);
  // Hands the filter's reports to `callback`, oldest first; tempo changes are traced
  // ("Tempo Change to %d %ld\n"). Also frees what the audio thread has let go of.
  void DrainMusicReports(const std::function<void(const MusicReport&)>& callback);
  // The performance, or nullptr before InitMusic (measures and tests).
  Performance* GetPerformance() { return performance_.get(); }

 private:
  std::unique_ptr<platform::AudioDevice> device_;  // the sound device (owns the mixer)
  bool stream_judged_ = false;                     // WatchStream saw the stream start or stall

  // Music side.
  platform::RealClock real_clock_;
  std::unique_ptr<SoundFontLoader> loader_;  // the soundfont loading, between StartMusic and FinishMusic
  const platform::Clock* music_clock_ = nullptr;
  std::unique_ptr<MusicPortList> ports_;
  std::unique_ptr<Performance> performance_;  // leaves the mixer before the device goes
  bool music_initialized_ = false;
  bool loaded_ = false;
  bool playing_ = false;
  int64_t segment_start_ = 0;
  int current_port_ = 0;
  std::string last_port_error_;

  int32_t master_volume_ = 100;
  int32_t volume_copy_ = 100;
  std::function<void(int step)> volume_listener_;
};

// Builds the program's engine on `device`: 1 with `engine` set when it holds a device (the
// music side is then initialised with `music`), else 0 with `engine` empty (`why_no_device`
// goes into the fatal text, see CEarDS).
int CreateSoundEngine(std::unique_ptr<CEarDS>& engine, std::unique_ptr<platform::AudioDevice> device,
                      const MusicOptions& music = {}, const std::string& why_no_device = {},
                      MusicStart start = MusicStart::kNow);
// Destroys the program's engine (nothing when there is none).
void DestroySoundEngine(std::unique_ptr<CEarDS>& engine);

}  // namespace tam
