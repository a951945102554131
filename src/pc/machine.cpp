/*
 * Powers the virtual PC on or resets it, and lets any first use power it on by itself.
 * EnsurePoweredOn runs the installed check, if any, and then a reset with default options.
 */
#include "pc/machine.h"

#include "pc/bios_internal.h"
#include "pc/clock.h"
#include "pc/keyboard_internal.h"
#include "pc/timer.h"
#include "pc/timer_internal.h"
#include "pc/vga_internal.h"

namespace pc {
namespace {
bool g_poweredOn = false;
PowerOnCheck g_check = nullptr;
}  // namespace

void ResetMachine(const MachineOptions& options) {
  g_poweredOn = true;
  // Timers stop before UseTimerThread, which is to be set while no timer runs.
  StopAllTimers();
  UseVirtualTime(options.virtualTime);
  UseTimerThread(options.timerThread);
  ResetVectors();
  ResetVga();
  ResetDisplay();
  ResetText();
  ResetKeyboard();
  ResetMouse(options.mousePresent);
  MapVgaPorts();
  MapKeyboardPorts();
}

void SetPowerOnCheck(PowerOnCheck check) { g_check = check; }

void EnsurePoweredOn(const char* use) {
  if (g_poweredOn) return;
  if (g_check) g_check(use);
  ResetMachine();
}

}  // namespace pc
