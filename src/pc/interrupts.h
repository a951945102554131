// Interrupt vectors, the interrupt controller's IRQ 1 line and software interrupts
// (BIOS services and the mouse driver).
#pragma once
#include <cstdint>

namespace pc {

// A vector points at an interrupt routine. Routines run to completion before the
// interrupted flow resumes.
using InterruptHandler = void (*)();

InterruptHandler GetVector(uint8_t number);
void SetVector(uint8_t number, InterruptHandler handler);

// The register record of a software interrupt: what goes in and what comes back.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool zeroFlag = false;
};

// int 10h (video BIOS), 16h (BIOS keyboard), 33h (mouse driver). Others do nothing.
void Interrupt(uint8_t number, Registers& registers);

// Delivers pending hardware interrupts (IRQ 1 while the keyboard controller has a
// byte and the controller has had its end of interrupt). Called by Idle on the main
// thread.
void DeliverInterrupts();

}  // namespace pc
