#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio_source.h"
#include "platform/clock.h"
#include "platform/midi_sink.h"
#include "sound/midi_sequence.h"
#include "sound/performance_clock.h"
#include "sound/performance_command.h"
#include "sound/performance_filter.h"
#include "sound/performance_queue.h"
#include "sound/performance_schedule.h"
#include "sound/performance_types.h"
#include "sound/peak_limiter.h"

namespace tam {

// The audio-thread side of the performance, mixed in as the mixer's music source. In each
// block it carries out the commands queued since the last one, then walks the block in music
// time: it renders the sink up to each due event (the segment's, after the filter, and the
// scheduled notes), applies it and goes on; finally it publishes the clock. It allocates
// nothing, takes no lock and never waits: everything it needs is made with it.
class PerformanceRenderer final : public platform::AudioSource {
 public:
  static constexpr size_t kScratchFrames = 1024;
  using MainQueue = SpscQueue<MusicCommand, 1024>;
  using ControllerQueue = SpscQueue<MusicCommand, 256>;
  using ReportQueue = SpscQueue<MusicReport, 256>;

  // Sends to `sink` until told otherwise; stamps its blocks with `clock`.
  PerformanceRenderer(platform::MidiSink& sink, const platform::Clock& clock);

  void RenderAdd(float* out, size_t frames, int rate, uint64_t first_frame) override;

  // The main thread's queue (its only producer).
  MainQueue& Main() { return main_queue_; }
  // The controller thread's queue (its only producer).
  ControllerQueue& Controller() { return controller_queue_; }
  // The filter's reports (the main thread is the only consumer), each stamped with the serial
  // of the Play command that started its segment.
  ReportQueue& Reports() { return reports_; }
  // The clock of the last block.
  ClockSnapshot ReadClock() const { return clock_publisher_.Read(); }
  // The serial of the last main-thread command carried out: what it replaced is let go of.
  uint64_t ProcessedSerial() const { return processed_serial_.load(std::memory_order_acquire); }
  // The gain applied to the sink's sound from the next block on (reached over that block).
  void SetMasterGain(float gain) { master_gain_.store(gain, std::memory_order_relaxed); }
  // Notes and reports dropped because the schedule or the report queue was full.
  uint64_t DroppedNotes() const { return dropped_notes_.load(std::memory_order_relaxed); }
  uint64_t DroppedReports() const { return dropped_reports_.load(std::memory_order_relaxed); }

 private:
  void Apply(const MusicCommand& command);
  void StartNote(uint8_t channel, uint8_t key, uint8_t velocity, double tick, double duration);
  void ApplyScheduled(const ScheduledNote& note);
  void ApplySegmentEvent(const MidiEvent& event, double event_frame);
  void EndAllNotes();
  // Note-offs for every sounding note (the schedule keeps what is pending).
  void EndSoundingNotes();
  // The tempo as written: the timeline runs at it times the speed from `frame` on (unless held).
  void ApplyTempo(double frame);
  // The segment goes on from its tick `tick`, started at music time `segment_start`: every note
  // ends, the sustain pedals are let go, and the programs, controllers, pitch bends and tempo in
  // force at that tick are sent (the filter hears them as the segment's own).
  void Seek(int64_t segment_start, int64_t tick);
  // Renders the sink up to `offset` frames into the block.
  void RenderTo(size_t offset);
  // Renders so that a message applied next takes effect as near `offset` as the sink allows.
  void RenderNear(size_t offset);

  platform::MidiSink* sink_;
  const platform::Clock& clock_;
  MainQueue main_queue_;
  ControllerQueue controller_queue_;
  ReportQueue reports_;
  ClockPublisher clock_publisher_;
  std::atomic<uint64_t> processed_serial_{0};
  std::atomic<float> master_gain_{1.0f};
  std::atomic<uint64_t> dropped_notes_{0};
  std::atomic<uint64_t> dropped_reports_{0};

  // Audio thread only from here on.
  MusicTimeline timeline_;
  bool started_ = false;
  MusicFilter filter_;
  NoteSchedule schedule_;
  SoundingKeys sounding_;
  uint32_t next_note_id_ = 1;
  const MidiSequence* sequence_ = nullptr;
  size_t cursor_ = 0;
  double written_mpq_ = kDefaultMicrosPerQuarter;  // the tempo as written (before the speed)
  double play_mpq_ = kDefaultMicrosPerQuarter;     // ... when the segment started to play
  double speed_ = 1.0;                             // the share of the written tempo music time runs at
  double hold_tick_ = 0.0;                         // the music time to stand at, when hold_pending_
  bool hold_pending_ = false;
  bool segment_playing_ = false;
  int64_t segment_start_ = 0;
  uint64_t segment_serial_ = 0;  // the Play command of the playing segment
  float gain_ = 1.0f;
  float gain_step_ = 0.0f;
  PeakLimiter limiter_;  // after the master volume: what reaches the output stays below -1 dBFS
  // The block being rendered.
  float* out_ = nullptr;
  size_t frames_ = 0;
  size_t rendered_ = 0;
  uint64_t first_frame_ = 0;
  double first_tick_ = 0.0;
  std::array<float, 2 * kScratchFrames> scratch_{};
  // A seek's chase of the segment up to its tick: the last value of each controller, program,
  // channel pressure and pitch bend per channel (-1: none), made with the renderer.
  std::array<std::array<int16_t, 128>, 16> chase_controllers_{};
  std::array<int16_t, 16> chase_programs_{};
  std::array<int16_t, 16> chase_pressures_{};
  std::array<int32_t, 16> chase_bends_{};
};

}  // namespace tam
