/// @file
/// @brief The VGA colour table through its ports, and the fades.
#pragma once
#include <cstdint>

/// One colour register as the ports carry it: red, green, blue, each a 6-bit
/// intensity 0..63 in a byte. A palette is 256 of them in register order, 768 bytes.
struct DacColour {
  uint8_t red;    ///< 0..63
  uint8_t green;  ///< 0..63
  uint8_t blue;   ///< 0..63
};
static_assert(sizeof(DacColour) == 3, "palettes are 768 bytes");

/// Sets colour register index (low 8 bits, 0..255) to red, green and blue, 6-bit
/// intensities 0..63 (the register keeps the low 6 bits of each).
void SetDacEntry(int index, int red, int green, int blue);
/// Reads colour register index (low 8 bits) back: 6-bit intensities 0..63.
void GetDacEntry(int index, uint8_t& red, uint8_t& green, uint8_t& blue);
/// Sets all 256 colour registers to black.
void BlackPalette();
/// Waits for the start of the next vertical retrace (one whose start has passed
/// does not count): about 1/60 s in 640 x 480, 1/70 s in text mode.
void WaitRetrace();
/// Darkens every colour register by one step: each intensity above 0 loses 1.
void FadeStep();
/// FadeStep, then count retrace waits (only the low 8 bits count: 256 waits none).
void FadeStepRetrace(uint32_t count);
/// A whole fade to black: 64 times FadeStepRetrace(count), count / 60 s per step
/// in 640 x 480.
void FadeOutRetrace(uint32_t count);
/// A whole fade to black paced by the frame tick: 64 times FadeStep followed by
/// count (low 8 bits) WaitForTick calls. Needs a running frame timer.
void FadeOutTick(uint32_t count);

/// When non-zero, the marked retrace waits paint colour 0 blue while the processor
/// works, to show the load per frame. Effects code may set it; the intro never does.
extern uint8_t RasterMarker;
