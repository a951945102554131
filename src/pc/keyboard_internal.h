#pragma once
#include <cstdint>

namespace pc {
void ResetKeyboard();
void MapKeyboardPorts();
// IRQ 1: the next byte goes to port 60h and vector 9 runs, while the controller
// has bytes and the interrupt controller has had its end of interrupt.
void DeliverKeyboardInterrupts();
}  // namespace pc
