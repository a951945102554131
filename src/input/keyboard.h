// The program's own keyboard interrupt routine and its key table.
#pragma once
#include <cstdint>

#include "pc/interrupts.h"

// 1 while the key with that scan code (set 1) is down. Written only by the
// interrupt routine; readers in loops must read it afresh each time.
extern volatile uint8_t KeyState[128];
extern volatile int32_t KeysHeld;
extern pc::InterruptHandler SavedKeyboardVector;

void InstallKeyboard();
void RestoreKeyboard();
void KeyboardHandler();
