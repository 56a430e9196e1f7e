/*
 * Turns byte reads and writes at parallel port I/O addresses into ioctl calls on the /dev/parport
 * devices. The constructor tries each device once and keeps its descriptor, or -1, in fds_;
 * ReadPort and WritePort then ask Find for the descriptor and register offset and pick the request
 * by that offset. An index in fds_ is both the device number and the index in kParallelPortBases,
 * so the order of the two must stay the same.
 */
#include "platform/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/trace.h"

namespace tam::platform {
namespace {

// Opens and claims /dev/parport<n> for exclusive use; -1 and `why` set when it cannot.
int OpenPort(int n, std::string* why) {
  const std::string path = "/dev/parport" + std::to_string(n);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *why = path + ": " + std::strerror(errno);
    return -1;
  }
  // PPEXCL has to come before PPCLAIM: it only asks for exclusive access, which takes effect when
  // the port is claimed.
  if (::ioctl(fd, PPEXCL) != 0 || ::ioctl(fd, PPCLAIM) != 0) {
    *why = path + ": cannot be claimed (" + std::strerror(errno) + ")";
    ::close(fd);
    return -1;
  }
  int forward = 0;  // the data lines drive the keyboard: output direction
  ::ioctl(fd, PPDATADIR, &forward);
  return fd;
}

}  // namespace

PpdevPort::PpdevPort() {
  std::string reasons;
  for (size_t i = 0; i < fds_.size(); ++i) {
    std::string why;
    fds_[i] = OpenPort(static_cast<int>(i), &why);
    if (fds_[i] < 0) reasons += (reasons.empty() ? "" : "; ") + why;
  }
  if (OpenCount() == 0)
    Trace("Parallel port: none can be used (%s); playing as if no keyboard device answered\n", reasons.c_str());
}

PpdevPort::~PpdevPort() {
  for (int fd : fds_) {
    if (fd < 0) continue;
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
  }
}

int PpdevPort::OpenCount() const {
  int n = 0;
  for (int fd : fds_) n += fd >= 0 ? 1 : 0;
  return n;
}

int PpdevPort::Find(uint16_t address, int* offset) const {
  for (size_t i = 0; i < kParallelPortBases.size(); ++i) {
    const uint16_t base = kParallelPortBases[i];
    // Each port answers at three addresses, for instance 0x378 to 0x37A, while 0x37B belongs to
    // none. A matching port that is not open also gives -1, so callers need to test only the
    // descriptor.
    if (address >= base && address <= base + 2) {
      *offset = address - base;
      return fds_[i];
    }
  }
  return -1;
}

uint8_t PpdevPort::ReadPort(uint16_t address) {
  int offset = 0;
  const int fd = Find(address, &offset);
  if (fd < 0) return 0xFF;
  unsigned char value = 0xFF;
  unsigned long request = PPRDATA;
  if (offset == 1) request = PPRSTATUS;
  if (offset == 2) request = PPRCONTROL;
  if (::ioctl(fd, request, &value) != 0) return 0xFF;
  return value;
}

void PpdevPort::WritePort(uint16_t address, uint8_t value) {
  int offset = 0;
  const int fd = Find(address, &offset);
  if (fd < 0 || offset == 1) return;  // the status register is read-only
  unsigned char byte = value;
  ::ioctl(fd, offset == 0 ? PPWDATA : PPWCONTROL, &byte);
}

}  // namespace tam::platform
