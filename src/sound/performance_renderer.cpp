/*
 * Mixes a MIDI performance into the caller's audio buffer one block at a time. RenderAdd drains
 * both command queues at the block's first frame, then repeatedly takes the earliest of three
 * sources (segment event, scheduled note, pending hold), renders the sink up to it and applies it.
 * Music time comes from the timeline, which turns ticks into frames; tempo, speed and holds act by
 * changing that mapping. Starting a note also schedules its note-off, and the sounding-key table
 * decides later whether that note-off still counts. The block fields such as out_, rendered_ and
 * first_frame_ are set at the top of RenderAdd and are what the helpers work from.
 */
#include "sound/performance_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tam {

namespace {

// Stands for a source with nothing due, so std::min can compare all three without special cases.
// FrameAt's result is tested against it too.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr uint8_t kGmSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

}  // namespace

PerformanceRenderer::PerformanceRenderer(platform::MidiSink& sink, const platform::Clock& clock)
    : sink_(&sink), clock_(clock) {}

void PerformanceRenderer::RenderAdd(float* out, size_t frames, int rate, uint64_t first_frame) {
  const uint64_t stamp = clock_.NowMicros();
  if (!started_) {
    timeline_.Reset(static_cast<double>(first_frame), 0.0, kDefaultMicrosPerQuarter, rate);
    started_ = true;
  } else if (rate != timeline_.Rate()) {
    const bool standing = timeline_.Standing();
    // The arguments are evaluated before Reset runs, so the current tick is still worked out with
    // the old rate and music time goes on without a jump.
    timeline_.Reset(static_cast<double>(first_frame), timeline_.TickAt(static_cast<double>(first_frame)),
                    timeline_.MicrosPerQuarter(), rate);
    if (standing) timeline_.Stand(static_cast<double>(first_frame));
  }
  out_ = out;
  frames_ = frames;
  rendered_ = 0;
  first_frame_ = first_frame;
  // Taken before the commands run; untimed notes in this block count their duration from it.
  first_tick_ = timeline_.TickAt(static_cast<double>(first_frame));
  const float target_gain = master_gain_.load(std::memory_order_relaxed);
  // The gain moves in equal steps to avoid a jump: from 1.0 to 0.5 over 500 frames is -0.001 a
  // frame. An empty block must not divide by zero.
  gain_step_ = frames > 0 ? (target_gain - gain_) / static_cast<float>(frames) : 0.0f;

  // Commands: everything queued since the last block happens at its first frame.
  MusicCommand command;
  uint64_t serial = 0;
  while (main_queue_.Pop(command)) {
    Apply(command);
    serial = command.serial;
  }
  while (controller_queue_.Pop(command)) Apply(command);
  // Stored after the commands have been applied, with release order to pair with the acquire in
  // ProcessedSerial: a reader that sees a kLoad's serial knows the previous sequence is no longer
  // used here. Controller commands do not count.
  if (serial != 0) processed_serial_.store(serial, std::memory_order_release);

  // Due events in music-time order: the segment's and the scheduled notes.
  for (;;) {
    const MidiEvent* event = segment_playing_ && cursor_ < sequence_->events.size()
                                 ? &sequence_->events[cursor_]
                                 : nullptr;
    const double segment_tick = event ? static_cast<double>(segment_start_) + event->tick : kNever;
    const double note_tick = schedule_.Empty() ? kNever : schedule_.Next().tick;
    const double hold_tick = hold_pending_ ? hold_tick_ : kNever;
    const double tick = std::min({segment_tick, note_tick, hold_tick});
    if (tick == kNever) break;
    const double frame = timeline_.FrameAt(tick);
    if (frame == kNever) break;  // the time stands before it
    const double into_block = frame - static_cast<double>(first_frame_);
    // Rounds up to the first whole frame not before the event; the small tolerance absorbs
    // rounding noise, so 10.0000001 gives 10 while 10.2 gives 11. Overdue events land on frame 0.
    const size_t offset = into_block <= 0.0 ? 0 : static_cast<size_t>(std::ceil(into_block - 1e-6));
    // Nothing has been consumed yet, so the event stays pending for a later block.
    if (offset >= frames_) break;
    // Strictly earlier: events at the very tick of the hold are applied first, and the time stands
    // after them.
    if (hold_tick < segment_tick && hold_tick < note_tick) {
      // The time stands from the moment it reaches the hold (from now when that has passed).
      hold_pending_ = false;
      timeline_.Stand(std::max(frame, static_cast<double>(first_frame_)));
      continue;
    }
    RenderNear(offset);
    // On a tie the segment goes first, so its program change at tick 768 precedes a scheduled note
    // at 768.
    if (segment_tick <= note_tick) {
      ++cursor_;
      // An overdue event takes effect at the block's start, so a late tempo change does not reach
      // back into frames already rendered.
      ApplySegmentEvent(*event, std::max(frame, static_cast<double>(first_frame_)));
    } else {
      ApplyScheduled(schedule_.PopNext());
    }
  }
  if (segment_playing_ && cursor_ >= sequence_->events.size()) segment_playing_ = false;

  RenderTo(frames_);
  // Lands exactly on the target, dropping the rounding error the per-frame steps have gathered.
  gain_ = target_gain;

  ClockSnapshot snapshot;
  snapshot.first_frame = first_frame_;
  snapshot.frames = frames_;
  snapshot.first_tick = first_tick_;
  snapshot.end_tick = timeline_.TickAt(static_cast<double>(first_frame_ + frames_));
  snapshot.ticks_per_frame = timeline_.TicksPerFrame();
  snapshot.stamp_micros = stamp;
  snapshot.rate = rate;
  clock_publisher_.Publish(snapshot);
  out_ = nullptr;
}

void PerformanceRenderer::Apply(const MusicCommand& command) {
  switch (command.kind) {
    case CommandKind::kNote:
      if (command.timed) {
        ScheduledNote note;
        // A timed note is relative to the segment: start 1536 plus tick 768 is due at music time
        // 2304. Its id is given when it is struck.
        note.tick = static_cast<double>(segment_start_ + command.tick);
        note.id = 0;
        note.duration = static_cast<double>(command.duration);
        note.channel = command.channel;
        note.key = command.key;
        note.velocity = command.velocity;
        note.on = true;
        if (!schedule_.Add(note)) dropped_notes_.fetch_add(1, std::memory_order_relaxed);
      } else {
        StartNote(command.channel, command.key, command.velocity, first_tick_,
                  static_cast<double>(command.duration));
      }
      break;
    case CommandKind::kNoteOff:
      sink_->Send(static_cast<uint8_t>(0x80 | command.channel), command.key, 0);
      sounding_.End(command.channel, command.key);
      // The stale note-off would be ignored when due, as its id no longer matches, but cancelling
      // frees its slot now.
      schedule_.CancelNoteOffs(command.channel, command.key);
      break;
    case CommandKind::kTempo:
      written_mpq_ = command.value;
      // While the time stands the new tempo is just remembered; kResume applies it.
      if (!timeline_.Standing()) ApplyTempo(static_cast<double>(first_frame_));
      break;
    case CommandKind::kGmReset:
      sink_->SysEx(kGmSystemOn);
      break;
    case CommandKind::kPlay:
      segment_start_ = command.tick;
      segment_serial_ = command.serial;
      cursor_ = 0;
      segment_playing_ = sequence_ != nullptr;
      // Kept for Seek, which needs the tempo in force before the segment's own tempo events.
      play_mpq_ = written_mpq_;
      break;
    case CommandKind::kStop:
      segment_playing_ = false;
      segment_start_ = 0;
      cursor_ = 0;
      EndAllNotes();
      // The next segment starts at full speed, its time running.
      speed_ = 1.0;
      hold_pending_ = false;
      // Not guarded by Standing(), unlike kTempo: as in kResume, changing the tempo is what sets a
      // held timeline running.
      ApplyTempo(static_cast<double>(first_frame_));
      break;
    case CommandKind::kLoad:
      // The sequence is borrowed, not owned. The cursor indexes the old one's events, so it must
      // be reset along with it.
      sequence_ = command.sequence;
      segment_playing_ = false;
      cursor_ = 0;
      break;
    case CommandKind::kSongTempo:
      filter_.SetSongTempo(static_cast<int>(command.value));
      break;
    case CommandKind::kSelectSink:
      // The note-offs must go out before the pointer changes, or notes would hang on the old sink.
      EndAllNotes();
      for (uint8_t channel = 0; channel < 16; ++channel) {
        sink_->Send(static_cast<uint8_t>(0xB0 | channel), 123, 0);  // all notes off
      }
      sink_ = command.sink;
      break;
    case CommandKind::kSpeed:
      // Written as a negation so that NaN is refused as well; accepted speeds lie above 0 and up
      // to 1.
      if (!(command.value > 0.0) || command.value > 1.0) break;
      speed_ = command.value;
      if (!timeline_.Standing()) ApplyTempo(static_cast<double>(first_frame_));
      break;
    case CommandKind::kSeek:
      // For this command the duration field carries the segment tick to go on from, and tick the
      // new segment start.
      Seek(command.tick, command.duration);
      break;
    case CommandKind::kHold:
      if (command.timed) {
        hold_tick_ = command.value;
        hold_pending_ = true;
      } else {
        hold_pending_ = false;
        timeline_.Stand(static_cast<double>(first_frame_));
      }
      break;
    case CommandKind::kResume:
      hold_pending_ = false;
      if (timeline_.Standing()) ApplyTempo(static_cast<double>(first_frame_));
      break;
    case CommandKind::kNotesOff:
      EndSoundingNotes();
      break;
  }
}

// Half speed doubles the quarter note: 500000 / 0.5 gives 1000000 microseconds.
void PerformanceRenderer::ApplyTempo(double frame) { timeline_.ChangeTempo(frame, written_mpq_ / speed_); }

void PerformanceRenderer::Seek(int64_t segment_start, int64_t tick) {
  hold_pending_ = false;  // its music time meant a place of the segment before the seek
  EndAllNotes();
  for (uint8_t channel = 0; channel < 16; ++channel) sink_->Send(static_cast<uint8_t>(0xB0 | channel), 64, 0);
  // An event at segment tick t is due at segment_start + t, so going on at once from tick 768 at
  // music time 5000 takes a start of 4232.
  segment_start_ = segment_start;
  cursor_ = 0;
  segment_playing_ = sequence_ != nullptr;
  if (!sequence_) return;
  const std::vector<MidiEvent>& events = sequence_->events;
  // Finds the first event at or after the tick, which needs events sorted by tick. Events exactly
  // at the tick are not chased; they play normally.
  cursor_ = static_cast<size_t>(
      std::lower_bound(events.begin(), events.end(), tick,
                       [](const MidiEvent& event, int64_t t) { return int64_t{event.tick} < t; }) -
      events.begin());

  // What the events before the tick leave in force, channel by channel.
  for (auto& controllers : chase_controllers_) controllers.fill(-1);
  chase_programs_.fill(-1);
  chase_pressures_.fill(-1);
  chase_bends_.fill(-1);
  // Starts from the tempo at Play, not the current one, which may come from an event beyond the
  // target.
  double tempo = play_mpq_;
  for (size_t i = 0; i < cursor_; ++i) {
    const MidiEvent& event = events[i];
    if (event.kind == MidiEventKind::kTempo) {
      if (event.micros_per_quarter > 0) tempo = event.micros_per_quarter;
      continue;
    }
    if (event.kind != MidiEventKind::kChannel) continue;
    const size_t channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
      case 0xB0: chase_controllers_[channel][event.data1 & 0x7F] = event.data2 & 0x7F; break;
      case 0xC0: chase_programs_[channel] = event.data1 & 0x7F; break;
      case 0xD0: chase_pressures_[channel] = event.data1 & 0x7F; break;
      // Joins two 7-bit halves, low one first: data bytes 0 and 64 give 8192, the centre.
      case 0xE0: chase_bends_[channel] = (event.data1 & 0x7F) | ((event.data2 & 0x7F) << 7); break;
      default: break;
    }
  }
  // Each goes through the filter as the segment's own event would: programs are reported.
  auto apply = [&](uint8_t status, uint8_t data1, uint8_t data2) {
    MidiEvent event;
    event.tick = static_cast<uint32_t>(tick);
    event.kind = MidiEventKind::kChannel;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    ApplySegmentEvent(event, static_cast<double>(first_frame_));
  };
  for (uint8_t channel = 0; channel < 16; ++channel) {
    const auto& controllers = chase_controllers_[channel];
    const auto control = static_cast<uint8_t>(0xB0 | channel);
    // Bank select before the program it chooses from, the other controllers after.
    for (uint8_t number : {uint8_t{0}, uint8_t{32}})
      if (controllers[number] >= 0) apply(control, number, static_cast<uint8_t>(controllers[number]));
    if (chase_programs_[channel] >= 0) apply(static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(chase_programs_[channel]), 0);
    for (uint8_t number = 0; number < 128; ++number) {
      if (number == 0 || number == 32 || controllers[number] < 0) continue;
      apply(control, number, static_cast<uint8_t>(controllers[number]));
    }
    if (chase_pressures_[channel] >= 0) apply(static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(chase_pressures_[channel]), 0);
    if (chase_bends_[channel] >= 0)
      apply(static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(chase_bends_[channel] & 0x7F),
            static_cast<uint8_t>(chase_bends_[channel] >> 7));
  }
  // Sent even when no tempo event was passed, so that a backward seek undoes later tempo changes.
  MidiEvent in_force;
  in_force.tick = static_cast<uint32_t>(tick);
  in_force.kind = MidiEventKind::kTempo;
  in_force.micros_per_quarter = static_cast<uint32_t>(std::lround(tempo));
  ApplySegmentEvent(in_force, static_cast<double>(first_frame_));
}

// Each strike gets a fresh id, shared by the sounding-key table and its note-off. The note-off is
// timed from the note's due tick, so tick 100 with duration 96 ends at 196 however late the strike
// was applied; a negative duration counts as 0.
void PerformanceRenderer::StartNote(uint8_t channel, uint8_t key, uint8_t velocity, double tick,
                                    double duration) {
  // The note-on goes out only with room for its note-off.
  if (schedule_.Full()) {
    dropped_notes_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const uint32_t id = next_note_id_++;
  if (next_note_id_ == 0) next_note_id_ = 1;  // 0 means "nothing sounding"
  sink_->Send(static_cast<uint8_t>(0x90 | channel), key, velocity);
  sounding_.Start(channel, key, id);
  ScheduledNote off;
  off.tick = tick + std::max(0.0, duration);
  off.id = id;
  off.channel = channel;
  off.key = key;
  off.on = false;
  schedule_.Add(off);
}

// If a key is struck as id 5 and again as id 6 before the first ends, the note-off of 5 finds 6
// current and is dropped; that of 6 ends the key.
void PerformanceRenderer::ApplyScheduled(const ScheduledNote& note) {
  if (note.on) {
    StartNote(note.channel, note.key, note.velocity, note.tick, note.duration);
    return;
  }
  if (!sounding_.IsCurrent(note.channel, note.key, note.id)) return;  // struck again since
  sink_->Send(static_cast<uint8_t>(0x80 | note.channel), note.key, 0);
  sounding_.End(note.channel, note.key);
}

void PerformanceRenderer::ApplySegmentEvent(const MidiEvent& event, double event_frame) {
  FilterDecision decision = filter_.Process(event, static_cast<int32_t>(event.tick));
  decision.message.segment = segment_serial_;
  // Reporting is separate from passing: an event the filter holds back can still be reported. A
  // full queue loses the report and counts it rather than waiting.
  if (decision.report && !reports_.Push(decision.message)) {
    dropped_reports_.fetch_add(1, std::memory_order_relaxed);
  }
  if (!decision.pass) return;
  switch (event.kind) {
    case MidiEventKind::kTempo:
      written_mpq_ = static_cast<double>(event.micros_per_quarter);
      if (!timeline_.Standing()) ApplyTempo(event_frame);
      break;
    case MidiEventKind::kChannel:
      sink_->Send(event.status, event.data1, event.data2);
      break;
    case MidiEventKind::kSysEx:
      sink_->SysEx(event.data);
      break;
  }
}

// Clearing the schedule drops timed notes not yet struck as well as pending note-offs.
void PerformanceRenderer::EndAllNotes() {
  EndSoundingNotes();
  schedule_.Clear();
}

void PerformanceRenderer::EndSoundingNotes() {
  for (uint8_t channel = 0; channel < 16; ++channel) {
    for (uint8_t key = 0; key < 128; ++key) {
      if (sounding_.IsSounding(channel, key)) sink_->Send(static_cast<uint8_t>(0x80 | channel), key, 0);
    }
  }
  sounding_.Clear();
}

// Works in pieces that fit the scratch buffer, so 2500 frames become 1024, 1024 and 452. Samples
// are interleaved stereo and are added to what the output already holds.
void PerformanceRenderer::RenderTo(size_t offset) {
  while (rendered_ < offset) {
    const size_t n = std::min(offset - rendered_, kScratchFrames);
    float* out = out_ + 2 * rendered_;
    if (sink_->Render(scratch_.data(), n)) {
      for (size_t i = 0; i < n; ++i) {
        gain_ += gain_step_;
        float left = scratch_[2 * i] * gain_, right = scratch_[2 * i + 1] * gain_;
        limiter_.Process(left, right, timeline_.Rate());
        out[2 * i] += left;
        out[2 * i + 1] += right;
      }
    } else {
      // With no sound from the sink the ramp still advances, keeping the gain right for the rest
      // of the block.
      gain_ += gain_step_ * static_cast<float>(n);
    }
    rendered_ += n;
  }
}

void PerformanceRenderer::RenderNear(size_t offset) {
  const size_t block = sink_->BlockFrames();
  // An earlier event may have been rounded up past this offset; RenderTo then does nothing and the
  // message is applied at once.
  if (block <= 1 || offset <= rendered_) {
    RenderTo(offset);
    return;
  }
  // The sink computes whole blocks: a message applied now takes effect at the next block
  // boundary of its position. Render up to the boundary nearest the event (not past the end).
  const uint64_t position = sink_->Position();
  const uint64_t wanted = position + (offset - rendered_);
  // Rounds to the nearest multiple of the block size: with blocks of 64 at position 1000, an event
  // 70 frames on wants 1070, which gives 1088, so 88 frames are rendered.
  const uint64_t boundary = (wanted + block / 2) / block * block;
  if (boundary <= position) return;
  RenderTo(std::min(frames_, rendered_ + static_cast<size_t>(boundary - position)));
}

}  // namespace tam
