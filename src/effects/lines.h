/// @file
/// Additive line drawing into 8-bit buffers of palette indices. A plotted pixel
/// gains a brightness instead of being overwritten, saturating at 255, so crossing
/// and repeated strokes add up. Buffers are 320 x 200 (64000 bytes) or 640 x 480.
///
/// Only the low 8 bits of increment are used (0 to 255). Lines run from (x1, y1) to
/// (x2, y2) and touch max(|dx|, |dy|) + 1 pixels. The walk steps on linear offsets,
/// so an x past the end of a row continues on the neighbouring row.
#pragma once
#include <cstdint>

/// 320-wide buffer; plots whose offset falls outside 0..63999 are skipped.
void AddLine320(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer);

/// 640-wide buffer; no bounds test: the caller keeps the whole line inside.
void AddLine640(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer);

/// 320-wide buffer with the skip rule of AddLine320; a plotted pixel becomes
/// table[old * 256 + min(old + increment, 255)] (table: 65536 bytes).
void MapLine320(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer, const uint8_t* table);
