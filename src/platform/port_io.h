#pragma once
#include <array>
#include <cstdint>

namespace tam::platform {

// The base I/O addresses of the three parallel ports a PC can have, in the order they are tried.
inline constexpr std::array<uint16_t, 3> kParallelPortBases = {0x378, 0x278, 0x3BC};

// Byte access to the I/O registers of a parallel port, by I/O address (base + 0 data, + 1 status,
// + 2 control). Implemented over Linux ppdev (PpdevPort) and by the simulated keyboard device.
class PortIo {
 public:
  virtual ~PortIo() = default;
  // The byte at I/O address `address`; an address no port answers reads 0xFF.
  virtual uint8_t ReadPort(uint16_t address) = 0;
  // Writes `value` to I/O address `address`; an address no port answers ignores it.
  virtual void WritePort(uint16_t address, uint8_t value) = 0;
};

}  // namespace tam::platform
