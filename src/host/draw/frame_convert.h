// Display memory through the colour table into ARGB pixels (640 per row), as a
// present does before it uploads them. The AVX2 path is taken when the processor
// has AVX2 (checked once, at run time) unless Scalar is asked for; both give the
// same pixels.
#pragma once
#include <cstdint>

#include "pc/display.h"

namespace host {

enum class ConvertPath { Best, Scalar };

void ConvertFrame(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb, int pitchPixels,
                  ConvertPath path = ConvertPath::Best);
// The same for the given rows only (argb and indexed still point at row 0).
void ConvertRows(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb, int pitchPixels,
                 pc::ScreenRows rows, ConvertPath path = ConvertPath::Best);
bool ConvertFrameHasAvx2();

}  // namespace host
