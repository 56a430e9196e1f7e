#pragma once
// A stand-in for the music engine in play tests: a song clock the test sets, and a record of
// every note and gate that play sends and of every transport command (a seek also sets the
// clock, as the engine's would read once it has jumped).
#include <atomic>
#include <cstdint>
#include <vector>

#include "play/play_engine.h"

namespace tam::test {

class FakePlayEngine final : public PlayEngine {
 public:
  enum class Kind { kNote, kGateOn, kGateOff };
  struct Sent {
    Kind kind;
    MusicNote note;
    int32_t song_clock;  // the engine's clock when it was sent
  };

  void SetSongClock(int32_t clock) { clock_.store(clock, std::memory_order_relaxed); }
  int32_t SongClock() override { return clock_.load(std::memory_order_relaxed); }
  void SendNote(const MusicNote& note, NoteTiming timing) override {
    immediate_only_ = immediate_only_ && timing == NoteTiming::kImmediate;
    sent_.push_back({Kind::kNote, note, SongClock()});
  }
  void SendNoteGate(const MusicNote& note, NoteGate gate) override {
    sent_.push_back({gate == NoteGate::kOn ? Kind::kGateOn : Kind::kGateOff, note, SongClock()});
  }

  bool SetSpeed(double share) override { return Command({Transport::kSpeed, share}); }
  bool SeekSong(int32_t tick) override {
    SetSongClock(tick);
    return Command({Transport::kSeek, static_cast<double>(tick)});
  }
  bool HoldSongAt(double tick) override { return Command({Transport::kHoldAt, tick}); }
  bool HoldSong() override { return Command({Transport::kHold, 0}); }
  bool ResumeSong() override { return Command({Transport::kResume, 0}); }
  bool EndSoundingNotes() override { return Command({Transport::kNotesOff, 0}); }

  enum class Transport { kSpeed, kSeek, kHoldAt, kHold, kResume, kNotesOff };
  struct TransportCommand {
    Transport kind;
    double value;  // the share, the tick
    bool operator==(const TransportCommand&) const = default;
  };
  // The transport commands since the last call, oldest first.
  std::vector<TransportCommand> TakeTransport() {
    std::vector<TransportCommand> taken;
    taken.swap(transport_);
    return taken;
  }

  // What was sent since the last call, oldest first.
  std::vector<Sent> Take() {
    std::vector<Sent> taken;
    taken.swap(sent_);
    return taken;
  }
  // True while every note was sent to sound at once.
  bool ImmediateOnly() const { return immediate_only_; }

 private:
  std::atomic<int32_t> clock_{0};
  bool Command(const TransportCommand& command) {
    transport_.push_back(command);
    return true;
  }

  std::vector<Sent> sent_;
  std::vector<TransportCommand> transport_;
  bool immediate_only_ = true;
};

}  // namespace tam::test
