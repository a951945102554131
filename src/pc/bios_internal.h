#pragma once
#include "pc/interrupts.h"

namespace pc {
void VideoBios(Registers& r);    // int 10h
void MouseDriver(Registers& r);  // int 33h
void ResetMouse(bool present);
void ResetVectors();
}  // namespace pc
