/*
 * Merges two sources of key actions in clock order: the notes from next_ on, and the pending
 * release tick of each held lane in release_. NextTick tells when the next action falls due, and
 * Step carries out what is due, filling and emptying release_ as it goes.
 */
#include "play/auto_press.h"

#include <algorithm>
#include <cmath>

namespace tam {

void AutoPresser::Reset() {
  next_ = 0;
  release_.fill(std::nullopt);
}

std::optional<AutoNote> AutoPresser::Peek(size_t count, const NoteAt& note) {
  // Notes without a usable lane are passed for good, but the one returned stays current until Step
  // moves next_ on.
  for (; next_ < count; ++next_) {
    std::optional<AutoNote> n = note(next_);
    if (n && n->lane >= 0 && n->lane < kLaneCount) return n;
  }
  return std::nullopt;
}

std::optional<size_t> AutoPresser::FirstRelease() const {
  std::optional<size_t> first;
  for (size_t l = 0; l < release_.size(); ++l)
    if (release_[l] && (!first || *release_[l] < *release_[*first])) first = l;
  return first;
}

std::optional<int32_t> AutoPresser::NextTick(size_t count, const NoteAt& note) {
  std::optional<int32_t> tick;
  if (const auto l = FirstRelease()) tick = *release_[*l];
  if (const auto n = Peek(count, note)) tick = tick ? std::min(*tick, n->press) : n->press;
  return tick;
}

void AutoPresser::Step(int32_t clock, size_t count, const NoteAt& note, const KeyAction& act) {
  for (;;) {
    const std::optional<AutoNote> n = Peek(count, note);
    const std::optional<size_t> held = FirstRelease();
    // On a tie the release wins: with a release and a press both at 96, the key goes up first.
    if (held && *release_[*held] <= clock && (!n || *release_[*held] <= n->press)) {
      release_[*held].reset();
      act(static_cast<int>(*held), false);
      continue;
    }
    if (!n || n->press > clock) return;
    const auto l = static_cast<size_t>(n->lane);
    // Reached when the release lies after this press: held until 200, pressed again at 150, the
    // lane goes up and down at 150.
    if (release_[l]) {  // still held from an earlier note
      release_[l].reset();
      act(n->lane, false);
    }
    release_[l] = std::max(n->press, n->release);
    ++next_;
    act(n->lane, true);
  }
}

void AutoPresser::ReleaseAll(const KeyAction& act) {
  for (size_t l = 0; l < release_.size(); ++l) {
    if (!release_[l]) continue;
    release_[l].reset();
    act(static_cast<int>(l), false);
  }
}

void AutoPresser::GoOnFrom(size_t index, const KeyAction& act) {
  ReleaseAll(act);
  next_ = index;
}

uint64_t MicrosUntilTick(int32_t clock, int32_t tick, double bpm) {
  if (tick <= clock) return 0;
  // For 96 ticks at 120 bpm: 96 * 60,000,000 / (768 * 120) = 62,500. The floor of 1 bpm keeps the
  // divisor above zero.
  const double micros = static_cast<double>(int64_t{tick} - clock) * 60'000'000.0 / (768.0 * std::max(bpm, 1.0));
  return std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(micros)));
}

}  // namespace tam
