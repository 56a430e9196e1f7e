#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tam {

// A note-on or note-off waiting on the audio side for its music time.
struct ScheduledNote {
  double tick = 0.0;       // music time at which it is due
  uint64_t order = 0;      // set by the schedule: first in, first out among equals
  uint32_t id = 0;         // the note-on this entry belongs to (its note-off carries the same)
  double duration = 0.0;   // note-on: music ticks until its note-off
  uint8_t channel = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  bool on = false;
};

// The pending note messages in due order: earlier music time first; at the same time every
// note-off before any note-on (so a note struck again is not cut by the end of the one
// before); otherwise in the order added. Fixed capacity, nothing allocated after creation.
class NoteSchedule {
 public:
  static constexpr size_t kCapacity = 4096;

  // Adds `note`; false (nothing changed) when the schedule is full.
  bool Add(ScheduledNote note);
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }
  bool Full() const { return size_ == kCapacity; }
  // The entry due first (the schedule must not be empty).
  const ScheduledNote& Next() const { return heap_[0]; }
  // Removes and answers the entry due first (the schedule must not be empty).
  ScheduledNote PopNext();
  // Drops the pending note-offs of `key` on `channel` (the note was ended by hand).
  void CancelNoteOffs(uint8_t channel, uint8_t key);
  // Drops every entry.
  void Clear() { size_ = 0; }

 private:
  static bool Later(const ScheduledNote& a, const ScheduledNote& b);
  void SiftUp(size_t index);
  void SiftDown(size_t index);

  std::array<ScheduledNote, kCapacity> heap_{};
  size_t size_ = 0;
  uint64_t next_order_ = 0;
};

// Which note-on each key of each channel is sounding now (0: none): a note-off that belongs to
// an earlier note-on of a key struck again is not sent.
class SoundingKeys {
 public:
  void Start(uint8_t channel, uint8_t key, uint32_t id) { ids_[channel & 15][key & 127] = id; }
  bool IsCurrent(uint8_t channel, uint8_t key, uint32_t id) const { return ids_[channel & 15][key & 127] == id; }
  bool IsSounding(uint8_t channel, uint8_t key) const { return ids_[channel & 15][key & 127] != 0; }
  void End(uint8_t channel, uint8_t key) { ids_[channel & 15][key & 127] = 0; }
  void Clear() { ids_ = {}; }

 private:
  std::array<std::array<uint32_t, 128>, 16> ids_{};
};

}  // namespace tam
