// The mouse driver behind interrupt 33h (functions 0 to 6), over the host's pointer.
#pragma once
#include <cstdint>

namespace pc {

// Hosts report the pointer in pixels of the current graphics mode (640x480).
void SetPointer(int x, int y, uint8_t buttons);
// True while the driver's own cursor is to be shown (functions 1 and 2 keep a count).
bool DriverCursorShown();

}  // namespace pc
