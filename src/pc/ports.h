// The I/O port bus of the virtual PC. Devices register handlers per port, the
// way an emulator does; an unmapped port reads 0xFF and ignores writes.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

using PortReader = std::function<uint8_t()>;
using PortWriter = std::function<void(uint8_t)>;

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// Replaces whatever handled this port before. Either handler may be empty.
void MapPort(uint16_t port, PortReader reader, PortWriter writer);

}  // namespace pc
