// The virtual PC as a whole: power-on state and the wiring of its devices.
#pragma once
#include <cstdint>

namespace pc {

struct MachineOptions {
  bool virtualTime = false;  // time advances only while the program waits
  bool mousePresent = true;  // interrupt 33h answers with a driver
  // Real time only. True: the timer's callbacks run on a thread of their own, as
  // an interrupt would break in. False: they run on the main thread, from Idle(),
  // as soon as they are due; a busy wait that calls Idle() sees them as before.
  // A host without threads (a browser page) powers the machine on with false.
  bool timerThread = true;
};

// Powers the machine on (or resets it): text mode 3, colour table of the BIOS,
// display memory zero, default interrupt vectors, empty keyboard queue, no timers.
// Tests call it at the start of every case.
void ResetMachine(const MachineOptions& options = {});

// The first port access, interrupt, vector change, timer or wait powers the machine
// on if nobody did. `use` says what touched it, for the power-on check below.
void EnsurePoweredOn(const char* use);

// A program that starts its host itself installs a check here: it is called (before
// the machine powers itself on) when something uses the machine before the start,
// so that the mistake is reported instead of running on a machine without a host.
using PowerOnCheck = void (*)(const char* use);
void SetPowerOnCheck(PowerOnCheck check);

}  // namespace pc
