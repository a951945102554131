// Wiring of the VGA and display devices; used by machine.cpp and the video BIOS.
#pragma once
#include <cstdint>

namespace pc {

void ResetVga();
void MapVgaPorts();
void SetModeState(uint16_t mode);  // records the mode and loads the BIOS colour table
void ResetDisplay();
void ResetText();

}  // namespace pc
