/*
 * Turns calls from the main and controller threads into commands queued for the renderer on the
 * audio thread, and keeps alive the objects those commands point to. Main-thread commands are
 * numbered; a replaced sequence or output waits in the retired list until the renderer reports
 * that number as processed. Time travels the other way: the renderer's clock snapshot is read
 * here, either through the shared reader under its lock or directly when a command's earliest
 * effect is wanted.
 */
#include "sound/performance.h"

#include <cmath>
#include <utility>

namespace tam {

namespace {

// Set on the controller thread: which queue its notes take.
thread_local bool t_controller_thread = false;

// A held note lasts this long unless ended.
constexpr int64_t kGateTicks = 1'000'000;

}  // namespace

// The sink moves into builtin_ before renderer_ is built on it; that follows the members'
// declaration order, which must stay so.
Performance::Performance(platform::Mixer& mixer, const platform::Clock& clock,
                         std::unique_ptr<platform::MidiSink> builtin)
    : mixer_(mixer),
      builtin_(std::move(builtin)),
      renderer_(std::make_unique<PerformanceRenderer>(*builtin_, clock)),
      reader_(clock) {
  retired_.reserve(8);
  mixer_.SetMusicSource(renderer_.get());
}

// The mixer lets go first, while every member is still alive; the renderer is then destroyed
// before the sinks and sequences it points to, being declared after them.
Performance::~Performance() { mixer_.SetMusicSource(nullptr); }

// Must run on the controller thread before its first note, or that note would take the main queue
// and touch serial_.
void Performance::MarkControllerThread() { t_controller_thread = true; }

double Performance::MusicTime() {
  std::lock_guard lock(reader_mutex_);
  return reader_.Read(renderer_->ReadClock());
}

double Performance::StreamMicros() {
  std::lock_guard lock(reader_mutex_);
  // This read moves the shared reader to the present; StreamMicros alone would give the moment of
  // an earlier read.
  reader_.Read(renderer_->ReadClock());
  return reader_.StreamMicros();
}

double Performance::EarliestTick() const {
  const ClockSnapshot snapshot = renderer_->ReadClock();
  // For example, a block of 480 frames at 0.032 ticks a frame ending at tick 100 gives 100 + 15.36
  // = 115.36.
  if (snapshot.rate <= 0) return 0.0;  // the first block starts music time at 0
  // A block may be rendering now, past the last one published: its commands were taken
  // already, so ours are carried out one block later.
  return snapshot.end_tick + static_cast<double>(snapshot.frames) * snapshot.ticks_per_frame;
}

int64_t Performance::NextBeat() const {
  // Rounds up to a whole quarter: tick 1000 gives beat 2, tick 1536, while exactly 768 stays 768.
  const double beats = std::ceil(EarliestTick() / kTicksPerQuarter);
  return static_cast<int64_t>(beats) * kTicksPerQuarter;
}

bool Performance::PushMain(MusicCommand command) {
  command.serial = serial_ + 1;
  if (!renderer_->Main().Push(command)) return false;
  // Advances only after a successful push, so serial_ is the number of the last command queued;
  // Load, UseOutput and Play rely on that.
  ++serial_;
  return true;
}

bool Performance::PushNote(const MusicCommand& command) {
  // Each queue allows a single producer thread, so the caller's thread decides; the controller's
  // commands stay unnumbered.
  if (t_controller_thread) return renderer_->Controller().Push(command);
  return PushMain(command);
}

bool Performance::Load(std::unique_ptr<MidiSequence> sequence) {
  CollectRetired();
  MusicCommand command;
  command.kind = CommandKind::kLoad;
  command.sequence = sequence.get();
  // Ownership changes only once the command is queued: on failure the new sequence is freed with
  // the argument and the old one stays loaded.
  if (!PushMain(command)) return false;
  live_segment_ = 0;
  // The audio thread may read the old sequence until it carries out this Load, so it is kept under
  // this command's number.
  if (sequence_) retired_.push_back({serial_, std::move(sequence_), nullptr});
  sequence_ = std::move(sequence);
  return true;
}

bool Performance::Play(int64_t segment_start) {
  MusicCommand command;
  command.kind = CommandKind::kPlay;
  command.tick = segment_start;
  if (!PushMain(command)) return false;
  // The Play command's own number identifies the segment, and DrainReports matches reports against
  // it.
  live_segment_ = serial_;
  return true;
}

bool Performance::Stop() {
  // Whatever the audio thread reports from here on belongs to the segment being stopped.
  live_segment_ = 0;
  MusicCommand command;
  command.kind = CommandKind::kStop;
  return PushMain(command);
}

bool Performance::SetTempo(double bpm) {
  // The negated comparison turns away NaN as well as zero and negative values.
  if (!(bpm > 0.0)) return false;
  MusicCommand command;
  command.kind = CommandKind::kTempo;
  command.value = MicrosPerQuarterOf(bpm);
  return PushMain(command);
}

bool Performance::SetSpeed(double share) {
  if (!(share > 0.0) || share > 1.0) return false;
  MusicCommand command;
  command.kind = CommandKind::kSpeed;
  command.value = share;
  return PushMain(command);
}

bool Performance::Seek(int64_t segment_start, int64_t tick) {
  MusicCommand command;
  command.kind = CommandKind::kSeek;
  command.tick = segment_start;
  // For a seek, duration carries a position inside the segment, not a length.
  command.duration = tick;
  return PushMain(command);
}

bool Performance::HoldAt(double music_tick) {
  MusicCommand command;
  command.kind = CommandKind::kHold;
  command.timed = true;
  command.value = music_tick;
  return PushMain(command);
}

bool Performance::Hold() {
  MusicCommand command;
  command.kind = CommandKind::kHold;
  return PushMain(command);
}

bool Performance::Resume() {
  MusicCommand command;
  command.kind = CommandKind::kResume;
  return PushMain(command);
}

bool Performance::EndSoundingNotes() {
  MusicCommand command;
  command.kind = CommandKind::kNotesOff;
  return PushMain(command);
}

bool Performance::SendNote(const MusicNote& note, NoteTiming timing) {
  MusicCommand command;
  command.kind = CommandKind::kNote;
  command.timed = timing == NoteTiming::kAtStartTime;
  // Masks keep the values in MIDI range: status 0x93 gives channel 3, and key 200 wraps to 72.
  command.channel = note.status & 0x0F;
  command.key = note.note & 0x7F;
  command.velocity = note.velocity & 0x7F;
  command.tick = note.start;
  command.duration = note.length;
  return PushNote(command);
}

bool Performance::SendNoteGate(const MusicNote& note, NoteGate gate) {
  MusicCommand command;
  command.kind = gate == NoteGate::kOn ? CommandKind::kNote : CommandKind::kNoteOff;
  command.channel = note.status & 0x0F;
  command.key = note.note & 0x7F;
  command.velocity = note.velocity & 0x7F;
  // Far longer than a key is normally held, about 1302 quarter notes, so the off gate is what
  // usually ends the note.
  command.duration = kGateTicks;
  return PushNote(command);
}

bool Performance::GmReset() {
  MusicCommand command;
  command.kind = CommandKind::kGmReset;
  return PushMain(command);
}

bool Performance::SetSongTempo(int bpm) {
  MusicCommand command;
  command.kind = CommandKind::kSongTempo;
  command.value = bpm;
  return PushMain(command);
}

bool Performance::UseOutput(std::unique_ptr<platform::MidiSink> external) {
  CollectRetired();
  MusicCommand command;
  command.kind = CommandKind::kSelectSink;
  command.sink = external ? external.get() : builtin_.get();
  if (!PushMain(command)) return false;
  // Only an external output is retired; the built-in one stays owned here to be selected again.
  if (external_) retired_.push_back({serial_, nullptr, std::move(external_)});
  external_ = std::move(external);
  return true;
}

void Performance::SetMasterAttenuation(int32_t hundredths_db) {
  // Hundredths of a decibel over 2000 is the amplitude exponent: -600 gives about 0.501. The floor
  // is cut to exact silence, where the formula would leave 0.00001.
  const double gain = hundredths_db <= -10000 ? 0.0 : std::pow(10.0, hundredths_db / 2000.0);
  renderer_->SetMasterGain(static_cast<float>(gain));
}

void Performance::CollectRetired() {
  const uint64_t processed = renderer_->ProcessedSerial();
  // Commands are carried out in order, so a processed number covers every earlier one too.
  std::erase_if(retired_, [processed](const Retired& retired) { return retired.serial <= processed; });
}

}  // namespace tam
