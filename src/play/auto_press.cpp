/*
 * Plays notes by setting and clearing lane keys in the key table, with one cursor that moves
 * forward through the notes and a pending release clock per lane, where -1 means free.
 */
#include "play/auto_press.h"

#include "platform/input_event.h"

namespace tam {

void AutoPresser::Reset() {
  next_ = 0;
  release_.fill(-1);
}

void AutoPresser::ReleaseAll(platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys) {
  for (size_t l = 0; l < release_.size(); ++l) {
    if (release_[l] < 0) continue;
    keys.Set(static_cast<int>(lane_keys[l]), false);
    release_[l] = -1;
  }
}

void AutoPresser::Step(int32_t clock, size_t count, const std::function<std::optional<AutoNote>(size_t)>& note,
                       platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys) {
  // Releases come first, so a note due in the same step can press its lane again.
  for (size_t l = 0; l < release_.size(); ++l) {
    if (release_[l] >= 0 && clock >= release_[l]) {
      keys.Set(static_cast<int>(lane_keys[l]), false);
      release_[l] = -1;
    }
  }
  for (; next_ < count; ++next_) {
    const std::optional<AutoNote> n = note(next_);
    if (!n) continue;
    // Stopping here relies on notes coming in order of press clock.
    if (n->press > clock) break;
    const auto l = static_cast<size_t>(n->lane) % kLaneCount;
    keys.Set(static_cast<int>(lane_keys[l]), true);
    release_[l] = n->release;
  }
}

}  // namespace tam
