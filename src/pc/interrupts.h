/// @file
/// @brief Interrupt vectors, the interrupt controller's IRQ 1 line and software interrupts
/// (BIOS services and the mouse driver).
#pragma once
#include <cstdint>

namespace pc {

/// A vector points at an interrupt routine. Routines run to completion before the
/// interrupted flow resumes.
using InterruptHandler = void (*)();

/// The routine interrupt number runs (null: none; 9 holds the BIOS keyboard routine
/// at power-on).
InterruptHandler GetVector(uint8_t number);
/// Points interrupt number at handler (null: the interrupt does nothing).
void SetVector(uint8_t number, InterruptHandler handler);

/// The register record of a software interrupt: what goes in and what comes back.
struct Registers {
  uint16_t ax = 0;        ///< function number in, result out
  uint16_t bx = 0;        ///< argument or result
  uint16_t cx = 0;        ///< argument or result
  uint16_t dx = 0;        ///< argument or result
  bool zeroFlag = false;  ///< set by a service that reports "none" (int 16h function 1: no key)
};

/// int 10h (video BIOS), 16h (BIOS keyboard), 33h (mouse driver). Others do nothing.
void Interrupt(uint8_t number, Registers& registers);

/// Delivers pending hardware interrupts (IRQ 1 while the keyboard controller has a
/// byte and the controller has had its end of interrupt). Called by Idle on the main
/// thread.
void DeliverInterrupts();

}  // namespace pc
