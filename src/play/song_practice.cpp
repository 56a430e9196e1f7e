/*
 * Adds practice functions to a running song: repeating a loop of bars, holding the music at each
 * chord until it is judged, changing the speed, and pausing with a count-in. Start resets
 * everything, Frame then runs once per frame, and AfterPress follows a key press. The chord in
 * chord_ is the one the engine has been told to stop at, and waiting_ says that the music has got
 * there. hit_ runs parallel to the human track's events and feeds the pass counts.
 */
#include "play/song_practice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/trace.h"
#include "play/play_engine.h"
#include "song/tam_music.h"

namespace tam {
namespace {

// The index of the first event of `track` that starts at or after `tick`.
uint32_t FirstFrom(const SongTrack& track, int64_t tick) {
  // The binary search needs the events sorted by start. An event exactly at `tick` is included,
  // and a tick past the last event gives the event count.
  const auto at = std::lower_bound(track.events.begin(), track.events.end(), tick,
                                   [](const SongEvent& e, int64_t t) { return int64_t{e.start} < t; });
  return static_cast<uint32_t>(at - track.events.begin());
}

bool IsPlayersNote(const SongEvent& event, bool mix_mode) { return !mix_mode || event.player_note; }

}  // namespace

// Finds the first unjudged note of the player at or after index `from` and gathers the notes that
// sound with it. Answers nothing when no such note is left.
std::optional<WaitChord> NextWaitChord(const SongTrack& track, bool mix_mode, uint32_t from) {
  const auto& events = track.events;
  size_t i = from;
  while (i < events.size() && (events[i].judged || !IsPlayersNote(events[i], mix_mode))) ++i;
  if (i >= events.size()) return std::nullopt;
  WaitChord chord;
  chord.start = events[i].start;
  // The window is measured from the chord's first note, not from the previous one, so a quick run
  // of notes cannot stretch it.
  for (; i < events.size() && int64_t{events[i].start} <= chord.start + kChordTicks; ++i) {
    const SongEvent& e = events[i];
    if (e.judged || !IsPlayersNote(e, mix_mode) || e.lane < 0 || e.lane >= kLaneCount) continue;
    chord.events.push_back(static_cast<uint32_t>(i));
    chord.lanes[static_cast<size_t>(e.lane)] = true;
  }
  return chord;
}

// Must be taken before any event is played, because AdvanceTrack overwrites velocities when it
// softens the accompaniment.
PartVelocities SavePartVelocities(const CTamMusic& music) {
  PartVelocities saved(music.tracks.size());
  for (size_t slot = 0; slot < music.tracks.size(); ++slot) {
    for (const SongEvent& e : music.tracks[slot].events) saved[slot].push_back(e.velocity);
  }
  return saved;
}

void RewindParts(CTamMusic& music, int32_t tick, const PartVelocities& saved) {
  for (size_t slot = 0; slot < music.tracks.size(); ++slot) {
    SongTrack& track = music.tracks[slot];
    track.cursor = FirstFrom(track, tick);
    // A part with no saved list, or one of another length, keeps the velocities it has.
    if (slot < saved.size() && saved[slot].size() == track.events.size()) {
      for (size_t i = 0; i < track.events.size(); ++i) track.events[i].velocity = saved[slot][i];
    }
    track.peak_velocity = 0;
    track.last_note_end = kLongAgo;
    track.hold_end.fill(kLongAgo);
    track.tail_end.fill(kLongAgo);
  }
  if (SongTrack* human = music.human_track) {
    // Only notes from the new cursor on can be judged again; those before it keep their judgement.
    for (size_t i = human->cursor; i < human->events.size(); ++i) human->events[i].judged = 0;
    // The engine ended the held notes with every other.
    for (SongEvent& slot : human->lane_slots) slot.velocity = 0;
  }
}

void SongPractice::Start(BarMap bars, const Options& options) {
  options_ = options;
  options_.speed_percent = StepPracticeSpeed(options.speed_percent, 0);
  bars_ = std::move(bars);
  loop_.Clear();
  current_pass_ = {1, 0, 0};
  last_pass_.reset();
  chord_.reset();
  waiting_ = false;
  pause_ = PlayPause();
  jumps_ = 0;
  // One flag per event of the human track, so an event's index is also its index here.
  hit_.assign(music_.human_track ? music_.human_track->events.size() : 0, 0);
  velocities_.clear();
  // Without practice neither the velocities nor the speed are touched, but pausing still works.
  if (!options_.practice) return;
  velocities_ = SavePartVelocities(music_);
  if (options_.speed_percent < kMaxPracticeSpeed) engine_.SetSpeed(SpeedShare());
}

// The order matters: the count-in may restart the music, the loop may then move the clock, and
// only after that is a chord looked for, so a wait is never armed for a position the jump has just
// left. `song_clock` is a reference so that the caller sees the jump.
void SongPractice::Frame(int32_t& song_clock, uint32_t wall_clock) {
  if (pause_.CountInOver(wall_clock)) {
    // A chord still waited for keeps the music standing; otherwise it goes on (and a wait not
    // reached yet is armed again: going on drops it).
    if (!waiting_) {
      engine_.ResumeSong();
      chord_.reset();
    }
  }
  // waiting_ is left as it is during a pause, since the end of the count-in relies on it to decide
  // whether the music may go on.
  if (!pause_.Running()) return;
  if (options_.practice && loop_.On() && song_clock >= loop_.EndTick(bars_)) JumpBack(song_clock);
  if (!WaitOn() || !music_.human_track) {
    waiting_ = false;
    return;
  }
  // Catches a chord whose last note was judged without AfterPress seeing it.
  if (chord_ && ChordJudged()) DropWait();
  if (!chord_) ArmWait(song_clock);
  const bool was_waiting = waiting_;
  // The engine is held slightly before the chord, so the clock need not show its start: a chord at
  // 480 counts as waited for from 479.
  waiting_ = chord_ && song_clock >= chord_->start - 1;
  if (waiting_ && !was_waiting) {
    std::string lanes;
    const auto wanted = WaitLanes();
    for (int lane = 0; lane < kLaneCount; ++lane)
      if (wanted[static_cast<size_t>(lane)]) lanes += (lanes.empty() ? "" : " ") + std::to_string(lane + 1);
    platform::Trace("Practice: the music waits at tick %lld for lane %s\n", static_cast<long long>(chord_->start), lanes.c_str());
  }
}

// `hits_before` is the track's hit count from before the press. If it has grown, this press hit a
// note, and nearest_event names that note.
void SongPractice::AfterPress(int lane, int hits_before) {
  SongTrack* human = music_.human_track;
  if (!human || lane < 0 || lane >= kLaneCount) return;
  if (human->hit_count > hits_before) {
    const auto index = static_cast<size_t>(human->nearest_event[static_cast<size_t>(lane)]);
    if (index < hit_.size()) hit_[index] = 1;
    // Counted anew from the flags rather than incremented, so hits outside the loop do not enter
    // the pass.
    if (loop_.On()) current_pass_.hits = SectionHits();
  }
  if (WaitOn() && chord_ && ChordJudged()) {
    platform::Trace("Practice: the chord at tick %lld is played, the music goes on\n", static_cast<long long>(chord_->start));
    DropWait();
    ArmWait(music_.song_clock);  // at once, before the music reaches the next chord
  }
}

// While the music waits, answers the chord's own start instead of the slightly earlier tick where
// the engine stands.
std::optional<int32_t> SongPractice::StandingClock() const {
  if (!waiting_ || !chord_) return std::nullopt;
  return static_cast<int32_t>(chord_->start);
}

// A lane whose note of the chord is already judged counts as wrong too, because WaitLanes lists
// only the open ones.
bool SongPractice::IsWrongLane(int lane) const {
  return waiting_ && lane >= 0 && lane < kLaneCount && !WaitLanes()[static_cast<size_t>(lane)];
}

std::array<bool, kLaneCount> SongPractice::WaitLanes() const {
  std::array<bool, kLaneCount> lanes{};
  if (!chord_ || !music_.human_track) return lanes;
  for (uint32_t i : chord_->events) {
    const SongEvent& e = music_.human_track->events[i];
    if (!e.judged) lanes[static_cast<size_t>(e.lane)] = true;
  }
  return lanes;
}

// Needs both chord_ and the human track to be set; the callers check this first.
bool SongPractice::ChordJudged() const {
  for (uint32_t i : chord_->events)
    if (!music_.human_track->events[i].judged) return false;
  return true;
}

// Searches from the scheduler's cursor. If no chord is left, chord_ stays empty and the engine
// gets no stopping point.
void SongPractice::ArmWait(int32_t) {
  chord_ = NextWaitChord(*music_.human_track, music_.mix_mode != 0, music_.human_track->cursor);
  if (chord_) engine_.HoldSongAt(static_cast<double>(chord_->start) - kWaitBefore);
}

void SongPractice::DropWait() {
  engine_.ResumeSong();
  chord_.reset();
  waiting_ = false;
}

// Closes the current pass and restarts the song at the loop's first tick. The pass is counted
// first, because the rewind that follows clears the hit flags it is counted from.
void SongPractice::JumpBack(int32_t& song_clock) {
  const int64_t start = loop_.StartTick(bars_);
  LoopPass done = current_pass_;
  done.notes = SectionNotes();
  done.hits = SectionHits();
  last_pass_ = done;
  RewindParts(music_, static_cast<int32_t>(start), velocities_);
  // Clears the flags from the loop's start to the end of the song; the min keeps the start inside
  // hit_ if that is shorter than the event list.
  if (SongTrack* human = music_.human_track)
    std::fill(hit_.begin() + std::min<size_t>(FirstFrom(*human, start), hit_.size()), hit_.end(), 0);
  engine_.SeekSong(static_cast<int32_t>(start));
  // A wait armed before the jump may have stood the music: it goes on from the loop's start.
  if (chord_) {
    engine_.ResumeSong();
    chord_.reset();
    waiting_ = false;
  }
  // Read back after the seek and stored in both places, so the rest of the frame works from one
  // position.
  song_clock = engine_.SongClock();
  music_.song_clock = song_clock;
  current_pass_ = {done.number + 1, done.notes, 0};
  ++jumps_;
  platform::Trace("Practice: back from the end of bar %d to bar %d; pass %d hit %d of %d notes\n", *loop_.LastBar(),
                  *loop_.FirstBar(), done.number, done.hits, done.notes);
}

int SongPractice::SectionNotes() const {
  if (!loop_.On() || !music_.human_track) return 0;
  const SongTrack& human = *music_.human_track;
  const bool mix = music_.mix_mode != 0;
  int notes = 0;
  // The end tick is excluded: in a loop from 0 to 1920, a note at 1920 belongs to the next bar.
  for (uint32_t i = FirstFrom(human, loop_.StartTick(bars_)); i < FirstFrom(human, loop_.EndTick(bars_)); ++i)
    if (IsPlayersNote(human.events[i], mix)) ++notes;
  return notes;
}

int SongPractice::SectionHits() const {
  if (!loop_.On() || !music_.human_track) return 0;
  const SongTrack& human = *music_.human_track;
  int hits = 0;
  for (uint32_t i = FirstFrom(human, loop_.StartTick(bars_)); i < FirstFrom(human, loop_.EndTick(bars_)) && i < hit_.size(); ++i)
    hits += hit_[i];
  return hits;
}

// Starts again at pass 1, since counts from the old section cannot be compared with the new one.
// With the loop off, the counts stay 0.
void SongPractice::LoopChanged() {
  last_pass_.reset();
  current_pass_ = {1, 0, 0};
  if (!loop_.On() || !music_.human_track) return;
  const SongTrack& human = *music_.human_track;
  // The first pass counts the hits from now on.
  for (uint32_t i = FirstFrom(human, loop_.StartTick(bars_)); i < FirstFrom(human, loop_.EndTick(bars_)) && i < hit_.size(); ++i)
    hit_[i] = 0;
  current_pass_.notes = SectionNotes();
}

void SongPractice::StepSpeed(int steps) {
  if (!options_.practice) return;
  const int percent = StepPracticeSpeed(options_.speed_percent, steps);
  // A step that changes nothing sends nothing to the engine.
  if (percent == options_.speed_percent) return;
  options_.speed_percent = percent;
  music_.practice.speed_percent = percent;
  engine_.SetSpeed(SpeedShare());
}

void SongPractice::MarkLoopStart(int32_t clock) {
  if (!options_.practice) return;
  loop_.MarkStart(bars_.BarAt(clock));
  LoopChanged();
  platform::Trace("Practice: the loop begins with bar %d\n", *loop_.FirstBar());
}

void SongPractice::MarkLoopEnd(int32_t clock) {
  if (!options_.practice) return;
  loop_.MarkEnd(bars_.BarAt(clock));
  LoopChanged();
  platform::Trace("Practice: the loop is bars %d to %d\n", *loop_.FirstBar(), *loop_.LastBar());
}

void SongPractice::ClearLoop() {
  if (!options_.practice) return;
  loop_.Clear();
  LoopChanged();
}

// Leaves the pass counts alone, unlike the methods that change the loop.
void SongPractice::ChooseOtherLoopEdge() {
  if (options_.practice) loop_.ChooseOtherEdge();
}

void SongPractice::StepLoopEdge(int bars, int32_t clock) {
  if (!options_.practice) return;
  loop_.Step(bars, bars_.BarAt(clock));
  LoopChanged();
}

void SongPractice::ToggleWait() {
  if (!options_.practice) return;
  options_.wait = !options_.wait;
  music_.practice.wait = options_.wait;
  // The engine must be released here: with waiting off, Frame returns before it would resume the
  // music, which would then stop at the chord for good. Switching on needs no such step, as the
  // next running Frame arms a chord.
  if (!options_.wait && chord_) DropWait();
}

void SongPractice::TogglePause(uint32_t wall_clock) {
  // Read before Toggle changes the state, to tell a fresh pause from a press during one.
  const bool running = pause_.Running();
  // A count-in of one beat of the music as it plays (its tempo at the practice speed).
  const double bpm = std::max<double>(1.0, music_.tempo) * SpeedShare();
  // The beat's length is in microseconds: a tempo of 120 at a speed share of 0.5 is 60 beats a
  // minute, so 1,000,000. The floor of 1.0 on the tempo keeps a tempo of 0 from dividing by zero.
  pause_.Toggle(wall_clock, static_cast<uint32_t>(std::lround(60'000'000.0 / bpm)));
  platform::Trace(pause_.State() == PauseState::kPaused ? "Pause\n" : "Pause: a beat's count-in\n");
  if (!running) return;  // the count-in begins, or the pause goes on: the music stands meanwhile
  engine_.HoldSong();
  engine_.EndSoundingNotes();
  if (music_.human_track)
    for (SongEvent& slot : music_.human_track->lane_slots) slot.velocity = 0;  // ended with the rest
}

}  // namespace tam
