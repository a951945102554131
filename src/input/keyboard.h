/// @file
/// @brief The program's own keyboard interrupt routine and its key table.
#pragma once
#include <cstdint>

#include "pc/interrupts.h"

/// 1 while the key with that scan code (set 1) is down. Written only by the
/// interrupt routine; readers in loops must read it afresh each time.
extern volatile uint8_t KeyState[128];
/// How many keys are down now (0 to 128), kept by the interrupt routine.
extern volatile int32_t KeysHeld;
/// The keyboard vector (interrupt 9) that InstallKeyboard replaced.
extern pc::InterruptHandler SavedKeyboardVector;

/// Clears KeyState, saves the keyboard vector and puts KeyboardHandler in its place;
/// from then on keys reach KeyState instead of the BIOS keyboard buffer. Call it once;
/// the vector is given back by RestoreKeyboard or, at the latest, at exit.
void InstallKeyboard();
/// Puts the saved keyboard vector back (KeyState keeps its last values).
void RestoreKeyboard();
/// The interrupt routine: reads the scan code from port 60h, sets (make code) or
/// clears (break code, bit 7 set) its KeyState entry, keeps KeysHeld, acknowledges
/// the keyboard and the interrupt controller. Extended-key prefixes (E0h, E1h) land in
/// their own entries as the hardware sends them.
void KeyboardHandler();
