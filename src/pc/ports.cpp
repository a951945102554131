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

}  // namespace

void OutPort(uint16_t port, uint8_t value) {
  EnsurePoweredOn();
  auto& handlers = Bus()[port];
  if (handlers.writer) handlers.writer(value);
}

uint8_t InPort(uint16_t port) {
  EnsurePoweredOn();
  auto& handlers = Bus()[port];
  return handlers.reader ? handlers.reader() : 0xFF;  // nothing drives the bus
}

void MapPort(uint16_t port, PortReader reader, PortWriter writer) {
  Bus()[port] = PortHandlers{std::move(reader), std::move(writer)};
}

}  // namespace pc
