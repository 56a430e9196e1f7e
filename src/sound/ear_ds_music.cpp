// CEarDS, music side: the operations the program calls on the performance, with their traces.
#include "sound/ear_ds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/fluid_synth.h"
#include "platform/trace.h"
#include "sound/general_midi_soundfont.h"
#include "sound/music_error.h"
#include "sound/performance.h"
#include "sound/performance_ports.h"
#include "sound/smf_reader.h"
#include "sound/soundfont_loader.h"
#include "sound/sound_fatal.h"

namespace tam {

using platform::Trace;

namespace {

// SoundFatal may return, depending on its handler, so callers must leave the engine in a usable
// state and do no further work after this.
void Fatal(MusicError error, const std::string& detail = {}) {
  SoundFatal(MusicFatalText(error, detail).c_str());
}

}  // namespace

void CEarDS::InitMusic(const MusicOptions& options) {
  // Checked here as well as in StartMusic: without it, a call during a background load would go on
  // to FinishMusic and block until the soundfont is there.
  if (performance_ || loader_) {
    Trace("(CEarDS) Do not initialize the music interface more than once!");
    return;
  }
  StartMusic(options);
  FinishMusic(MusicWait::kYes);
}

void CEarDS::StartMusic(const MusicOptions& options, SoundFontLoader::Maker make) {
  if (performance_ || loader_) {
    Trace("(CEarDS) Do not initialize the music interface more than once!");
    return;
  }
  if (!device_) {
    Trace("CoInitinstance Error");
    Fatal(MusicError::kNoDevice);
    return;
  }
  platform::FluidSynthOptions synth_options;
  synth_options.sample_rate = device_->Rate();  // the rate the stream really opened at
  synth_options.reverb = options.reverb;
  synth_options.chorus = options.chorus;
  // Only the pointer is kept, and FinishMusic reads it later, so the caller's clock must still be
  // alive then.
  music_clock_ = options.clock;
  if (!make) {
    // The worker runs this after StartMusic has returned, so the candidates and synthesizer
    // options are captured by value and nothing refers to `options`.
    make = [candidates = SoundFontCandidates(options.soundfont), synth_options] {
      return CreateSynthOnSoundFont(candidates, synth_options);
    };
  }
  loader_ = std::make_unique<SoundFontLoader>(std::move(make));
}

// Can be polled every frame with MusicWait::kNo: it answers false while the loader is busy and
// true from the completing call on. False also means that nothing was started or that the start
// failed.
bool CEarDS::FinishMusic(MusicWait wait) {
  if (music_initialized_) return true;
  if (!loader_ || (wait == MusicWait::kNo && !loader_->Done())) return false;
  std::optional<SynthOnSoundFont> taken = loader_->Take();
  // Dropped before the result is looked at, so a failed load also ends MusicStarting. Later calls
  // then answer false without a second fatal, and StartMusic may be tried again.
  loader_.reset();
  if (!taken) return false;
  SynthOnSoundFont made = std::move(*taken);
  if (!made.synth) {
    if (made.error == MusicError::kSynth) Trace("CreatePort Error\n");
    Fatal(made.error, made.detail);
    return false;
  }
  Trace("Music: soundfont %s, %d Hz\n", made.soundfont.c_str(), device_->Rate());

  ports_ = std::make_unique<MusicPortList>(MusicPortList::Discover());
  for (int i = 0; i < ports_->Count(); ++i) Trace("%s\n", ports_->Description(i).c_str());
  // Index 0 stands for the built-in synthesizer that the performance is created with; SelectPort
  // opens an external port only for an index above 0.
  current_port_ = 0;
  last_port_error_.clear();
  const platform::Clock& clock = music_clock_ ? *music_clock_ : real_clock_;
  // The synthesizer reaches the audio thread only here, with its soundfont wholly loaded.
  performance_ = std::make_unique<Performance>(device_->GetMixer(), clock, std::move(made.synth));
  Trace("PORT GUID %d\n", current_port_);
  // Volume steps made while the soundfont was loading skipped the performance, as ChangeVolume
  // tests music_initialized_, so the current attenuation is handed over here.
  performance_->SetMasterAttenuation(MasterAttenuation());
  Trace("Music Initialized");
  // Set last, because other methods take this flag as proof that performance_ exists and use it
  // without a null check.
  music_initialized_ = true;
  return true;
}

// Works both on a running music side and on one still loading. Clearing playing_ and loaded_ keeps
// Stop and Play away from the freed performance, and with loader_ and performance_ both null
// StartMusic can run again.
void CEarDS::ShutdownMusic() {
  loader_.reset();  // waits for a soundfont still loading
  performance_.reset();
  ports_.reset();
  playing_ = false;
  loaded_ = false;
  segment_start_ = 0;
  current_port_ = 0;
  Trace("ShutdownMusic");
  music_initialized_ = false;
}

int CEarDS::PortCount() const { return ports_ ? ports_->Count() : 0; }

std::string CEarDS::PortDescription(int index) const {
  if (index < 0 || index >= PortCount()) return {};
  return ports_->Description(index);
}

int CEarDS::SelectPort(int index) {
  // Comes before the index is checked, so play ends even when the index turns out to be invalid or
  // already in use.
  Stop();
  if (index < 0 || index >= PortCount()) return 0;
  if (index == current_port_) return 1;
  std::unique_ptr<platform::MidiSink> output;
  if (index > 0) {
    std::string error;
    output = ports_->OpenExternal(index, &error);
    if (!output) {
      last_port_error_ = MusicFatalText(MusicError::kPortOpen, error);
      Trace("CreatePort Error: %s\n", last_port_error_.c_str());
      return 0;
    }
  }
  // For index 0 `output` is still null here, which asks for the built-in synthesizer again. If the
  // queue refuses the command, current_port_ keeps naming the old port.
  if (!performance_->UseOutput(std::move(output))) {
    last_port_error_ = MusicFatalText(MusicError::kQueueFull);
    Trace("AddPort Error\n");
    return 0;
  }
  current_port_ = index;
  last_port_error_.clear();
  Trace("PORT GUID %d\n", current_port_);
  return 1;
}

bool CEarDS::LoadMusic(const std::string& path, std::string* error) {
  if (!music_initialized_) {
    Trace("\t(CEarDS) Attempt to load music without initializing interface!\n");
    if (error) *error = MusicErrorName(MusicError::kNotInit);
    return false;
  }
  if (path.empty()) {
    Trace("\t(CEarDS) You must specify a full pathname for a music file.\n");
    if (error) *error = MusicErrorName(MusicError::kInvalidArg);
    return false;
  }
  // The old segment goes before the new file is read, so a bad file leaves nothing loaded. The
  // earlier checks return before this point, so an empty path leaves the current segment alone.
  if (loaded_) {
    Stop();
    if (!performance_->Load(nullptr)) Trace("\t(CEarDS) Unload on segment failed.\n");
    loaded_ = false;
    SendGmReset();
  }
  std::string reason;
  std::optional<MidiSequence> sequence = LoadStandardMidiFile(path, &reason);
  if (!sequence) {
    Trace("\t(CEarDS) Cannot load music file: %s\n", reason.c_str());
    if (error) *error = reason;
    return false;
  }
  Trace("\t(CEarDS) Loading music file (%s)\n", path.c_str());
  if (!performance_->Load(std::make_unique<MidiSequence>(std::move(*sequence)))) {
    Trace("\t(CEarDS) Download on segment failed.\n");
    if (error) *error = MusicErrorName(MusicError::kQueueFull);
    return false;
  }
  loaded_ = true;
  return true;
}

const MidiSequence* CEarDS::LoadedSegment() const { return loaded_ && performance_ ? performance_->Sequence() : nullptr; }

void CEarDS::Play(int32_t lead_in_ticks) {
  if (!loaded_) {
    Trace("\t(CEarDS) Cannot play music without loading it first.\n");
    return;
  }
  if (playing_) {
    Trace("\t(CEarDS) Music is already playing.\n");
    return;
  }
  playing_ = true;
  // A negative lead-in counts as 0. With the next beat at 7680 and a lead-in of 1536 ticks, the
  // segment starts at 9216 and the song clock reads -1536 at that beat.
  const int64_t start = performance_->NextBeat() + std::max(lead_in_ticks, 0);
  if (!performance_->Play(start)) {
    Trace("Performance PlaySegment Error\n");
    return;
  }
  segment_start_ = start;
}

void CEarDS::Stop() {
  // playing_ is set only with a segment loaded, which needs an initialised performance, so past
  // this test performance_ can be used unchecked.
  if (!playing_) return;
  if (!performance_->Stop()) Trace("Performance Stop Error\n");
  segment_start_ = 0;
  playing_ = false;
}

int CEarDS::SendTempo(double bpm) {
  Trace("PlayTempo %d\n", static_cast<int>(bpm));
  if (!music_initialized_) return static_cast<int>(MusicError::kNotInit);
  const double tempo = bpm == 0.0 ? 120.0 : bpm;
  // Written as a negated comparison so that NaN is refused along with negative tempos; isfinite
  // then catches infinity. Zero has already become 120.
  if (!(tempo > 0.0) || !std::isfinite(tempo)) return static_cast<int>(MusicError::kInvalidArg);
  if (!performance_->SetTempo(tempo)) return static_cast<int>(MusicError::kQueueFull);
  return 0;
}

bool CEarDS::SetMusicSpeed(double share) { return playing_ && performance_->SetSpeed(share); }

bool CEarDS::SeekSong(int32_t tick) {
  if (!playing_) return false;
  // The segment's new start lies where the command takes effect, so the song clock never
  // reads past the tick before the audio thread has jumped.
  const auto start = static_cast<int64_t>(std::ceil(performance_->EarliestTick())) - tick;
  if (!performance_->Seek(start, tick)) return false;
  // Moved only once the queue has taken the seek; after a refusal the song clock goes on from the
  // old start.
  segment_start_ = start;
  return true;
}

bool CEarDS::HoldSongAt(double song_tick) {
  // The performance holds at a music time, so the segment start is added: with a start of 6929,
  // song tick 1536.5 becomes 8465.5. A hold set after a seek therefore counts from the new start.
  return playing_ && performance_->HoldAt(static_cast<double>(segment_start_) + song_tick);
}

bool CEarDS::HoldSong() { return playing_ && performance_->Hold(); }

bool CEarDS::ResumeSong() { return playing_ && performance_->Resume(); }

bool CEarDS::EndSoundingNotes() { return music_initialized_ && performance_->EndSoundingNotes(); }

void CEarDS::SendNote(const MusicNote& note, NoteTiming timing) {
  if (!music_initialized_) {
    Fatal(MusicError::kNotInit);
    return;
  }
  if (!performance_->SendNote(note, timing)) Fatal(MusicError::kQueueFull);
}

int CEarDS::SendNoteGate(const MusicNote& note, NoteGate gate) {
  if (!music_initialized_) return static_cast<int>(MusicError::kNotInit);
  if (!performance_->SendNoteGate(note, gate)) return static_cast<int>(MusicError::kQueueFull);
  return 0;
}

void CEarDS::SendGmReset() {
  if (!music_initialized_ || !performance_->GmReset()) Trace("GMReset Error\n");
}

void CEarDS::MarkControllerThread() { Performance::MarkControllerThread(); }

int64_t CEarDS::OutputLatencyMicros() const {
  if (!device_ || device_->Rate() <= 0) return 0;
  // Widened before the multiplication, as 2148 frames times 1,000,000 no longer fits 32 bits.
  // Dividing last keeps the precision: 480 frames at 48000 Hz give 10000 microseconds.
  return int64_t{device_->OutputLatencyFrames()} * 1'000'000 / device_->Rate();
}

int64_t CEarDS::MusicTime() {
  if (!music_initialized_) return 0;
  // Floor rather than a plain cast, so a tick counts only once it is reached, also below zero:
  // -0.5 gives -1, not 0.
  return static_cast<int64_t>(std::floor(performance_->MusicTime()));
}

double CEarDS::StreamMicros() {
  if (!music_initialized_) return 0.0;
  return performance_->StreamMicros();
}

int32_t CEarDS::SongClock() {
  if (!music_initialized_) return 0;
  // Negative during a lead-in. While stopped the segment start is 0, so this reads plain music
  // time.
  return static_cast<int32_t>(MusicTime() - segment_start_);
}

void CEarDS::SetSongTempo(int bpm) {
  if (music_initialized_) performance_->SetSongTempo(bpm);
}

void CEarDS::DrainMusicReports(const std::function<void(const MusicReport&)>& callback) {
  if (!music_initialized_) return;
  // Tempo reports are traced even when `callback` is empty, and the trace comes before the
  // callback sees the report.
  performance_->DrainReports([&callback](const MusicReport& report) {
    if (report.kind == MusicReport::Kind::kTempo) {
      Trace("Tempo Change to %d %ld\n", report.tempo, static_cast<long>(report.song_clock));
    }
    if (callback) callback(report);
  });
  // CEarDS frees retired objects nowhere else while the music runs, so the main thread needs to
  // keep calling this method even if it has no use for the reports.
  performance_->CollectRetired();
}

}  // namespace tam
