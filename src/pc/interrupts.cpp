/*
 * Keeps the 256 interrupt vectors and hands software interrupts 10h, 16h and 33h to the video
 * BIOS, the keyboard service and the mouse driver. Hardware delivery goes to the keyboard
 * controller, which calls vector 9 for each byte.
 */
#include "pc/interrupts.h"

#include <array>

#include "pc/bios_internal.h"
#include "pc/keyboard.h"
#include "pc/keyboard_internal.h"
#include "pc/machine.h"

namespace pc {
namespace {

std::array<InterruptHandler, 256> g_vectors{};

void KeyboardService(Registers& r) {
  // The function number is in AH. For example, ax = 0100h selects 01h, which only peeks and leaves
  // the key in the buffer.
  switch (r.ax >> 8) {
    case 0x00:
    case 0x10:  // read key, waiting for one
      r.ax = BiosReadKey();
      break;
    case 0x01:
    case 0x11:  // is a key there? ZF set when not
      r.zeroFlag = !BiosKeyAvailable();
      if (!r.zeroFlag) r.ax = BiosPeekKey();
      break;
    default: break;
  }
}

}  // namespace

InterruptHandler GetVector(uint8_t number) {
  EnsurePoweredOn("the interrupt vectors (InstallKeyboard)");
  return g_vectors[number];
}
void SetVector(uint8_t number, InterruptHandler handler) {
  EnsurePoweredOn("the interrupt vectors (InstallKeyboard)");
  g_vectors[number] = handler;
}

void ResetVectors() {
  g_vectors.fill(nullptr);
  // Without this, bytes from the keyboard would never reach the BIOS buffer.
  g_vectors[9] = BiosKeyboardRoutine;
}

void Interrupt(uint8_t number, Registers& registers) {
  EnsurePoweredOn(number == 0x10   ? "the video BIOS (SetVideoMode or PresentBackBuffer)"
                  : number == 0x33 ? "the mouse driver (MouseObject)"
                                   : "a BIOS service");
  switch (number) {
    case 0x10: VideoBios(registers); break;
    case 0x16: KeyboardService(registers); break;
    case 0x33: MouseDriver(registers); break;
    default: break;
  }
}

void DeliverInterrupts() { DeliverKeyboardInterrupts(); }

}  // namespace pc
