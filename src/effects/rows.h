/// @file
/// The inner loops of the blends, the pixel doubling, the radial lookup and the
/// colour tables, row by row. The first four have a vector path where this build
/// has one (WebAssembly SIMD in the page; natively the compilers vectorise the
/// plain loops themselves) and their plain loop, which the vector path must match
/// byte for byte; the plain loops are public so that tests can hold the two side
/// by side.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rows {

/// True when this build has vector paths of its own for the functions below.
bool HasVectorPaths();

/// d[i] = (w * image + (256 - w) * background) >> 8 where w = weights[i] is not 0;
/// d[i] unchanged where it is 0. No buffer overlaps d.
void BlendApart(const uint8_t* weights, const uint8_t* image, const uint8_t* background, uint8_t* d,
                ptrdiff_t n);
void BlendApartPlain(const uint8_t* weights, const uint8_t* image, const uint8_t* background, uint8_t* d,
                     ptrdiff_t n);

/// The blend with the destination as its own background (weight 0 keeps the byte
/// by itself). Weights and image do not overlap d.
void BlendInPlace(const uint8_t* weights, const uint8_t* image, uint8_t* d, ptrdiff_t n);
void BlendInPlacePlain(const uint8_t* weights, const uint8_t* image, uint8_t* d, ptrdiff_t n);

/// Each of n pixels becomes 2 x 2: out[2x] and out[2x + 1] of the row at out and of
/// the row pitch bytes below. The input does not overlap the output.
void DoublePixels(const uint8_t* in, uint8_t* out, ptrdiff_t n, ptrdiff_t pitch);
void DoublePixelsPlain(const uint8_t* in, uint8_t* out, ptrdiff_t n, ptrdiff_t pitch);

/// The radial tables' lookup: out[x] = shade[depth[x]] + texture[v * 256 + u] with
/// u = 2 * angle[x] + turn and v = depth[x] + travel (each modulo 256); texture is
/// 256 x 256. out overlaps none of the inputs.
void RadialLookup(const uint8_t* depth, const uint8_t* angle, const uint8_t* shade, const uint8_t* texture,
                  uint8_t turn, uint8_t travel, uint8_t* out, ptrdiff_t n);
void RadialLookupPlain(const uint8_t* depth, const uint8_t* angle, const uint8_t* shade,
                       const uint8_t* texture, uint8_t turn, uint8_t travel, uint8_t* out, ptrdiff_t n);

/// Two tables over the same bytes in one pass: out[k] = shown[bytes[k]], then
/// bytes[k] = next[bytes[k]]. No two of the four overlap: stated apart, the loads
/// need not wait for the stores before them (in the page they would, at twice the
/// cost).
void TranslateTwice(const uint8_t* shown, const uint8_t* next, uint8_t* bytes, uint8_t* out, ptrdiff_t n);

}  // namespace rows
