// The virtual PC as a whole: power-on state and the wiring of its devices.
#pragma once
#include <cstdint>

namespace pc {

struct MachineOptions {
  bool virtualTime = false;  // time advances only while the program waits
  bool mousePresent = true;  // interrupt 33h answers with a driver
};

// Powers the machine on (or resets it): text mode 3, colour table of the BIOS,
// display memory zero, default interrupt vectors, empty keyboard queue, no timers.
// Tests call it at the start of every case.
void ResetMachine(const MachineOptions& options = {});

// The first port access, interrupt or wait powers the machine on if nobody did.
void EnsurePoweredOn();

}  // namespace pc
