#include "pc/ports.h"

#include <array>
#include <utility>

#include "pc/machine.h"

namespace pc {
namespace {

struct PortHandlers {
  PortReader reader;
  PortWriter writer;
};

std::array<PortHandlers, 65536>& Bus() {
  static std::array<PortHandlers, 65536> bus;
  return bus;
}

// What a program is doing when its first port access is to this port.
const char* PortUse(uint16_t port) {
  if (port >= 0x3C7 && port <= 0x3C9) return "the colour registers (SetDacEntry, a palette or a fade)";
  if (port == 0x3DA) return "the retrace status (a retrace wait)";
  if (port == 0x60 || port == 0x61 || port == 0x20) return "the keyboard controller";
  return "a port";
}

}  // namespace

void OutPort(uint16_t port, uint8_t value) {
  EnsurePoweredOn(PortUse(port));
  auto& handlers = Bus()[port];
  if (handlers.writer) handlers.writer(value);
}

uint8_t InPort(uint16_t port) {
  EnsurePoweredOn(PortUse(port));
  auto& handlers = Bus()[port];
  return handlers.reader ? handlers.reader() : 0xFF;  // nothing drives the bus
}

void MapPort(uint16_t port, PortReader reader, PortWriter writer) {
  Bus()[port] = PortHandlers{std::move(reader), std::move(writer)};
}

}  // namespace pc
