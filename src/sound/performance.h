#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/midi_sink.h"
#include "platform/mixer.h"
#include "sound/midi_sequence.h"
#include "sound/performance_clock.h"
#include "sound/performance_renderer.h"
#include "sound/performance_types.h"

namespace tam {

// The music performance: music time at 768 ticks per quarter note on the audio stream's sample
// clock, one segment (a MIDI sequence) played through the message filter, notes sent at once
// or at a music time, and the output (the built-in synthesizer or an external port). The
// audio thread does the work (PerformanceRenderer); this is the side the program calls.
// Everything here runs on the main thread, except MusicTime, SendNote and SendNoteGate, which the
// controller thread may call too (after MarkControllerThread). The operations that send
// answer false, having changed nothing, when their queue is full.
class Performance {
 public:
  // Plays into `mixer` at once; `builtin` is the default output and stays owned here.
  Performance(platform::Mixer& mixer, const platform::Clock& clock, std::unique_ptr<platform::MidiSink> builtin);
  // Leaves the mixer (waiting for a block in progress), then frees everything.
  ~Performance();
  Performance(const Performance&) = delete;
  Performance& operator=(const Performance&) = delete;

  // Marks the calling thread as the controller thread: its notes use the controller's queue.
  static void MarkControllerThread();

  // Music time now (fractional ticks; 0 before the first block): see MusicClockReader. Main
  // and controller thread (they share one reader under a lock, so both see one clock).
  double MusicTime();
  // The audio stream's sample clock now, in microseconds (fractional; 0 before the first block),
  // read as MusicTime reads it: the two agree, and neither depends on the tempo's history.
  double StreamMicros();
  // The first beat at which a segment started now would begin: a whole quarter note in music
  // time, past every block that may already be rendering.
  int64_t NextBeat() const;
  // The earliest music time at which a command sent now can take effect: past every block that
  // may already be rendering (0 before the first block).
  double EarliestTick() const;

  // The loaded segment (may be null) replaces the old one, stopped; the old sequence is freed
  // once the audio thread has let go of it.
  bool Load(std::unique_ptr<MidiSequence> sequence);
  // The loaded segment (null when none); it stays as it is until the next Load.
  const MidiSequence* Sequence() const { return sequence_.get(); }
  // The loaded segment plays from music time `segment_start`.
  bool Play(int64_t segment_start);
  // Stops the segment and ends every sounding and pending note.
  bool Stop();
  // The performance's tempo becomes `bpm` (> 0) now.
  bool SetTempo(double bpm);
  // Music time runs at `share` (0 < share <= 1) of every tempo from now on (the segment's
  // tempos and SetTempo's alike); Stop restores the full speed.
  bool SetSpeed(double share);
  // The segment (playing or ended) starts at music time `segment_start` and goes on from its
  // tick `tick`: every sounding and pending note ends, the sustain pedals are let go, and what
  // the segment's events before that tick leave in force (programs, controllers, pitch bends,
  // the tempo) is sent at once. A hold not reached yet is dropped.
  bool Seek(int64_t segment_start, int64_t tick);
  // Music time stands once it reaches `music_tick` (at once when it has). Sounding notes go on;
  // notes due later wait with it. Resume lets it run again.
  bool HoldAt(double music_tick);
  // Music time stands from now on.
  bool Hold();
  // Music time runs again from now; a hold not reached yet is dropped.
  bool Resume();
  // Every sounding note ends now (what is due later stays due).
  bool EndSoundingNotes();
  // A note: now, or at segment start + its start time; it ends `length` ticks later.
  bool SendNote(const MusicNote& note, NoteTiming timing);
  // A held note: on sounds now for a million ticks; off ends the sounding note of that key.
  bool SendNoteGate(const MusicNote& note, NoteGate gate);
  // The General MIDI System On message, now.
  bool GmReset();
  // The song object's tempo that the filter compares with (whole beats per minute).
  bool SetSongTempo(int bpm);
  // The output from the next block on: `external`, or the built-in one when null.
  bool UseOutput(std::unique_ptr<platform::MidiSink> external);
  // The master volume as an attenuation in hundredths of a decibel (0: full, -10000: silent).
  void SetMasterAttenuation(int32_t hundredths_db);

  // Hands each report of the filter made by the segment started last to `callback` (oldest
  // first); reports of a segment stopped or replaced since are dropped unseen.
  template <typename Callback>
  void DrainReports(Callback&& callback) {
    MusicReport report;
    while (renderer_->Reports().Pop(report)) {
      if (live_segment_ != 0 && report.segment == live_segment_) callback(report);
    }
  }

  // Frees the sequences and outputs that the audio thread has let go of.
  void CollectRetired();
  // Sequences and outputs replaced but not yet freed (tests).
  size_t RetiredCount() const { return retired_.size(); }
  // Notes dropped because the audio side's schedule was full.
  uint64_t DroppedNotes() const { return renderer_->DroppedNotes(); }
  // The built-in output.
  platform::MidiSink& Builtin() { return *builtin_; }

 private:
  struct Retired {
    uint64_t serial = 0;  // freed once the audio thread has carried out this command
    std::unique_ptr<MidiSequence> sequence;
    std::unique_ptr<platform::MidiSink> sink;
  };
  // Main thread: numbers and queues `command`.
  bool PushMain(MusicCommand command);
  // Main or controller thread, by the caller.
  bool PushNote(const MusicCommand& command);

  platform::Mixer& mixer_;
  std::unique_ptr<platform::MidiSink> builtin_;
  std::unique_ptr<platform::MidiSink> external_;
  std::unique_ptr<MidiSequence> sequence_;
  std::vector<Retired> retired_;
  std::unique_ptr<PerformanceRenderer> renderer_;
  std::mutex reader_mutex_;
  MusicClockReader reader_;
  uint64_t serial_ = 0;
  uint64_t live_segment_ = 0;  // the Play command of the segment whose reports count; 0: none
};

}  // namespace tam
