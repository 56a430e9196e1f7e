/*
 * Keeps pending notes in a binary heap inside a fixed array, the entry due first at index 0.
 * Adding sifts a new last entry up, popping moves the last entry to the root and sifts it down,
 * and cancelling compacts the array and then rebuilds the heap.
 */
#include "sound/performance_schedule.h"

#include <utility>

namespace tam {

bool NoteSchedule::Later(const ScheduledNote& a, const ScheduledNote& b) {
  if (a.tick != b.tick) return a.tick > b.tick;
  if (a.on != b.on) return a.on;  // offs first
  return a.order > b.order;
}

void NoteSchedule::SiftUp(size_t index) {
  while (index > 0) {
    const size_t parent = (index - 1) / 2;
    if (!Later(heap_[parent], heap_[index])) break;
    std::swap(heap_[parent], heap_[index]);
    index = parent;
  }
}

void NoteSchedule::SiftDown(size_t index) {
  for (;;) {
    const size_t left = 2 * index + 1;
    if (left >= size_) return;
    size_t first = left;
    if (left + 1 < size_ && Later(heap_[left], heap_[left + 1])) first = left + 1;
    if (!Later(heap_[index], heap_[first])) return;
    std::swap(heap_[index], heap_[first]);
    index = first;
  }
}

bool NoteSchedule::Add(ScheduledNote note) {
  if (size_ == kCapacity) return false;
  // The heap itself is not stable; this rising number settles ties.
  note.order = next_order_++;
  heap_[size_] = note;
  SiftUp(size_++);
  return true;
}

ScheduledNote NoteSchedule::PopNext() {
  const ScheduledNote next = heap_[0];
  heap_[0] = heap_[--size_];
  SiftDown(0);
  return next;
}

void NoteSchedule::CancelNoteOffs(uint8_t channel, uint8_t key) {
  size_t kept = 0;
  for (size_t i = 0; i < size_; ++i) {
    const ScheduledNote& note = heap_[i];
    if (!note.on && note.channel == channel && note.key == key) continue;
    heap_[kept++] = note;
  }
  if (kept == size_) return;
  size_ = kept;
  // Closing the gaps gave entries new parents, so sift from the last parent to the root: with 5
  // left, i runs 1, 0.
  for (size_t i = size_ / 2; i-- > 0;) SiftDown(i);
}

}  // namespace tam
