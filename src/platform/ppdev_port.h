#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/port_io.h"

namespace tam::platform {

// The three parallel ports at 0x378, 0x278 and 0x3BC reached through Linux ppdev
// (/dev/parport0, 1 and 2), each claimed exclusively when it is opened and released when this
// object goes. A port that cannot be opened or claimed (no such device, no permission, another
// program holds it) reads 0xFF and ignores writes, as an empty I/O address would. The status
// register comes from PPRSTATUS, which gives the register's own bits (parport_pc reads it as
// is, the hardware-inverted busy bit 7 included); the bits the keyboard uses, 5 (paper-out) and 6
// (acknowledge), are not inverted, so they are passed on unchanged.
class PpdevPort final : public PortIo {
 public:
  // Opens and claims the ports whose device files exist and can be used; when none can, traces
  // one line saying why.
  PpdevPort();
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  uint8_t ReadPort(uint16_t address) override;
  void WritePort(uint16_t address, uint8_t value) override;
  // How many of the three ports are open.
  int OpenCount() const;

 private:
  // The descriptor of the port that `address` belongs to and the register offset, or -1.
  int Find(uint16_t address, int* offset) const;

  std::array<int, 3> fds_{-1, -1, -1};
};

}  // namespace tam::platform
