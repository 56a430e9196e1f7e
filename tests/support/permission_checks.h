#pragma once
// Permission bits that hold for root too, so tests of unreadable files and folders run where
// the suite runs as root (CI).
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tam::testing_support {

// While it lives, the calling thread has neither CAP_DAC_OVERRIDE nor CAP_DAC_READ_SEARCH in
// its effective set: a file or folder without read permission cannot be read, also by root.
// The thread's capabilities come back as they were when it goes. Linux keeps capabilities per
// thread, so other threads are untouched.
class ScopedPermissionChecks {
 public:
  ScopedPermissionChecks() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~ScopedPermissionChecks() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
  ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

  // False when the capabilities could not be read or changed (then root still reads all).
  bool Active() const { return active_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace tam::testing_support
