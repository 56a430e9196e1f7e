#include "sound/decode_gate.h"

namespace tam {

void DecodeGate::Let(int jobs) {
  {
    std::lock_guard lock(mutex_);
    allowed_ += jobs;
  }
  changed_.notify_all();
}

void DecodeGate::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

int DecodeGate::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool DecodeGate::WaitToStart(const std::atomic<bool>& cancelled) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return cancelled.load(std::memory_order_relaxed) || open_ || allowed_ > 0; });
  if (cancelled.load(std::memory_order_relaxed)) return false;
  if (!open_) --allowed_;
  ++started_;
  return true;
}

void DecodeGate::Wake() {
  // Under the lock: a worker between its look at the cancel flag and its wait still hears it.
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

}  // namespace tam
