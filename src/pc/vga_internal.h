// Wiring of the VGA and display devices; used by machine.cpp and the video BIOS.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace pc {

void ResetVga();
void MapVgaPorts();
void SetModeState(uint16_t mode);  // records the mode and loads the BIOS colour table
void ResetDisplay();
void ResetText();

// The first retrace start strictly after t, or INT64_MAX when no hook is set.
Nanoseconds NextHookedRetrace(Nanoseconds t);
void RunRetraceHook(Nanoseconds t);

}  // namespace pc
