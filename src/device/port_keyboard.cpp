/*
 * Reads the port and the other key sources on one thread and passes their keys on in two ways: as
 * posted messages in either mode, and in direct mode also as calls on the receivers. PollOnce
 * gathers the keys of one pass in scratch_, those of the port first. The receivers, the sources
 * and the protocol have no lock of their own, so they are set up before StartPolling.
 */
#include "device/port_keyboard.h"

#include <poll.h>

#include <chrono>

#include "device/delay_config.h"

namespace tam {

PortKeyboard::PortKeyboard(platform::PortIo& io, PostMessage post) : protocol_(io), post_(std::move(post)) {}

// The thread uses the members, so it must have ended before they are destroyed.
PortKeyboard::~PortKeyboard() { StopPolling(); }

bool PortKeyboard::Open(const std::string& delay_file) {
  const int delay_count = ReadDelayCount(delay_file);
  direct_ = false;
  decoder_.Reset();
  shifted_ = false;
  return protocol_.Probe(delay_count);
}

void PortKeyboard::AddReceiver(PadReceiver& receiver) { receivers_.push_back(&receiver); }

void PortKeyboard::AddKeySource(std::unique_ptr<PadKeySource> source) { sources_.push_back(std::move(source)); }

void PortKeyboard::StartPolling() {
  // The exchange lets only the first of several calls start a thread.
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void PortKeyboard::StopPolling() {
  running_ = false;
  // A thread can't join itself; when called on the polling thread this only clears the flag, and
  // the loop ends after the pass.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void PortKeyboard::Run() {
  if (thread_start_) thread_start_();
  std::vector<pollfd> fds;
  // The descriptors are collected once, at the thread's start; a source with a negative one is
  // simply read at each pass.
  for (const auto& source : sources_)
    if (source->WaitDescriptor() >= 0) fds.push_back({source->WaitDescriptor(), POLLIN, 0});
  while (running_.load()) {
    PollOnce();
    passes_.fetch_add(1);
    // Real time, never the program's clock (a test clock would move); a key source that has
    // events ends the wait early.
    const int millis = direct_.load() ? 3 : 13;
    if (fds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
    else ::poll(fds.data(), fds.size(), millis);
  }
}

void PortKeyboard::WaitForPass() {
  // Two passes are needed because one may be under way already: with passes_ at 10, the 11th may
  // have begun before this call, but the 12th can't have.
  const uint64_t target = passes_.load() + 2;
  while (running_.load() && passes_.load() < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

int PortKeyboard::IsPresent() {
  if (!running_.load()) {
    protocol_.Probe(3);
    const PadFrame frame = protocol_.ReadFrame();
    identity1_ = frame[1];
    identity2_ = frame[2];
  }
  if (identity1_.load() != kPadIdentity1) return 0;
  return identity2_.load() == kPadIdentity2 ? 1 : -1;
}

void PortKeyboard::SetDirectMode(bool on) {
  // Waits for a pass that is playing keys, so no press decided under the old mode arrives after
  // the lanes are cleared.
  std::lock_guard lock(direct_mutex_);
  direct_ = on;
  for (PadReceiver* r : receivers_) r->ClearLaneVelocities();
}

void PortKeyboard::Post(const PadKey& key) {
  if (post_) post_(static_cast<uint32_t>(key.key), static_cast<uint32_t>(key.velocity));
}

void PortKeyboard::PlayDirect(const PadKey& key) {
  if (key.key == kPadSpecialKey) {
    for (PadReceiver* r : receivers_) r->ClearLaneKeys();
    return;
  }
  const int lane = PadKeyLane(key.key);
  if (lane < 0) return;
  for (PadReceiver* r : receivers_) {
    if (key.velocity > 0) r->OnPadKeyDown(lane, key.velocity);
    else r->OnPadKeyUp(lane);
  }
}

void PortKeyboard::PollOnce() {
  const PadFrame frame = protocol_.ReadFrame();
  identity1_ = frame[1];
  identity2_ = frame[2];
  scratch_.clear();
  // The second key byte counts only after a first one.
  if (IsValidPadFrame(frame) && PadKeyByteHoldsKey(frame[3])) {
    for (size_t i = 3; i < 5 && PadKeyByteHoldsKey(frame[i]); ++i) {
      if (auto key = decoder_.Decode(frame[i])) {
        Post(*key);
        scratch_.push_back(*key);
      }
    }
    shifted_ = decoder_.Shifted();
  }
  // Port keys were posted as they were decoded, so only what the sources append is posted below:
  // with two port keys and one source key, just index 2.
  const size_t from_port = scratch_.size();
  for (const auto& source : sources_) source->Read(scratch_);
  for (size_t i = from_port; i < scratch_.size(); ++i) Post(scratch_[i]);
  if (scratch_.empty()) return;
  // Held during the receivers' calls, so a receiver must not call SetDirectMode from them: the
  // mutex is not recursive.
  std::lock_guard lock(direct_mutex_);
  if (!direct_.load()) return;
  for (const PadKey& key : scratch_) PlayDirect(key);
}

}  // namespace tam
