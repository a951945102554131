// The VGA colour table through its ports, and the fades.
#pragma once
#include <cstdint>

void SetDacEntry(int index, int red, int green, int blue);
void GetDacEntry(int index, uint8_t& red, uint8_t& green, uint8_t& blue);
void BlackPalette();
void WaitRetrace();
void FadeStep();
void FadeStepRetrace(uint32_t count);
void FadeOutRetrace(uint32_t count);
void FadeOutTick(uint32_t count);

// When non-zero, the marked retrace waits paint colour 0 blue while the processor
// works, to show the load per frame. Effects code may set it; the intro never does.
extern uint8_t RasterMarker;
