/// @file
/// Affine texture mapping: fills an area of an 8-bit buffer from a 256 x 256
/// texture, every pixel (x, y) of the area showing the texel at
///   U = uStart + x * du + y * eu,   V = vStart + x * dv + y * ev
/// (16.16 fixed point, wrapping modulo 2^32; the low 8 bits of the integer parts
/// pick column U and row V, so the texture repeats without end). A rotated and
/// scaled pair of steps shows the texture rotated and zoomed.
#pragma once
#include <cstdint>

/// How the four texels of a 32-bit word meet the destination word: the x86 opcodes
/// of the matching register-to-memory instruction. Add and subtract work on the
/// whole little-endian word (leftmost pixel in the lowest byte), so carries and
/// borrows pass into the right-hand neighbour within the word, never further.
enum AffineCombine : uint8_t {
  kCombineReplace = 0x89,
  kCombineAdd = 0x01,
  kCombineOr = 0x09,
  kCombineAnd = 0x21,
  kCombineSubtract = 0x29,
  kCombineXor = 0x31,
};

/// Fills 8 * blocksAcross pixels by 8 * blocksDown rows whose top-left pixel is at
/// destination; row y starts at destination + y * destinationPitch. texture points
/// at the 65536 bytes of the texture itself (256 rows of 256 texels, any
/// alignment). order 0 draws 8 x 8 tiles, band by band; any other value draws
/// 8-pixel-wide columns, left to right. Both give the same pixels; they differ only
/// in the order of memory accesses. The area is written 4 pixels per word, so its
/// rows need no particular alignment. Unknown combine codes and empty areas (a
/// block count of 0 or less) draw nothing.
void AffineMapArea(uint8_t* destination, const uint8_t* texture, int32_t uStart, int32_t vStart, int32_t du,
                   int32_t dv, int32_t eu, int32_t ev, int blocksAcross, int blocksDown, int destinationPitch,
                   uint8_t combineCode, int order);
