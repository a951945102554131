// The one PNG writer, through zlib alone (the page links no PNG library): 8-bit
// palette or RGB images, rows unfiltered, marked sRGB. Empty when zlib fails.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

// `pixels`: width x height colour numbers, `stride` bytes a row; `palette`: 256
// RGB triples, 8 bits each.
std::vector<uint8_t> PalettePng(const uint8_t* pixels, int width, int height, int stride,
                                const uint8_t* palette);
// `rgb`: width x height RGB triples, tightly packed.
std::vector<uint8_t> RgbPng(const uint8_t* rgb, int width, int height);

}  // namespace host
