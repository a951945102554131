// Labels drawn with the additive line routine: each glyph is a few strokes on a
// 4 x 6 grid, so text scales freely and needs no bitmap. Strokes are added with
// increment 255, so every stroke pixel becomes colour 255 whatever lay under it.
#pragma once
#include <cstdint>
#include <string_view>

namespace gallery {

// Width in pixels of text drawn at the given scale (pixels per grid unit).
int TextWidth(std::string_view text, int scale);
inline int TextHeight(int scale) { return 6 * scale + 1; }

// Draws text with its top-left corner at (x, y) on a 640-wide screen; bold adds a
// second stroke one pixel to the right. Lower-case letters are drawn as capitals;
// characters without a glyph leave a gap. The caller keeps the text on screen.
void DrawText(uint8_t* screen, int x, int y, std::string_view text, int scale, bool bold = true);

}  // namespace gallery
