/// @file
/// Compositing on 8-bit buffers: rectangle copies with and without a transparent
/// colour, weighted blends of an image over a background, and a whole-screen
/// feedback step through a 256 x 256 table. Buffers are 320 bytes per row unless an
/// operation takes row lengths. Nothing clips: the caller keeps every addressed
/// pixel inside its buffer. Rows are walked top to bottom and left to right, so
/// overlapping source and destination behave as that walk would.
#pragma once
#include <cstdint>

/// @name Rectangle copies
/// Columns x1..x2 and rows y1..y2 of source, both ends inclusive; nothing happens
/// when x1 > x2 or y1 > y2. The masked copies skip source bytes 0.
/// @{

/// To the same place; dx and dy are not used.
void CopyRect320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int dx, int dy);
/// To the same place, skipping 0; dx and dy are not used.
void CopyRectMasked320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int dx,
                       int dy);
/// The same operation as CopyRectMasked320 under the name of what it does with 0:
/// to the same place, 0 transparent; dx and dy are not used.
void CopyRectTransparent320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination,
                            int dx, int dy);
/// Source (x, y) to destination (x + dx, y + dy), skipping 0.
void CopyRectMaskedTo320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int dx,
                         int dy);
/// Source (x, y) to destination (x, y + dy); dx is not used.
void CopyRectTo320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int dx,
                   int dy);
/// @}

/// @name Weighted blends
/// Where the weight w (1..255) is not 0, destination = (w * image + (256 - w) *
/// background) >> 8, the background read at the destination's position (the two may
/// be the same buffer). A weight of 0 leaves the destination byte alone.
/// @{

/// Whole 320 x 200 weights and image, placed at (x, y) in background/destination.
void BlendScreen320(const uint8_t* weights, const uint8_t* image, const uint8_t* background,
                    uint8_t* destination, int x, int y);
/// Columns x1..x2, rows y1..y2 (inclusive) of weights/image, placed at +(dx, dy).
void BlendRect320(const uint8_t* weights, const uint8_t* image, const uint8_t* background,
                  uint8_t* destination, int x1, int y1, int x2, int y2, int dx, int dy);
/// Image first, weights second. Columns x1..x2-1 and rows y1..y2-1 (end exclusive);
/// the weights share the image's row length.
void BlendRectPitched(const uint8_t* image, const uint8_t* weights, const uint8_t* background,
                      uint8_t* destination, int x1, int y1, int x2, int y2, int dx, int dy, int imagePitch,
                      int destinationPitch, int backgroundPitch);
/// @}

/// One feedback step over 64000 bytes: with a = source[k] and b = accumulator[k]
/// taken before anything is written, source[k] = table[a], accumulator[k] =
/// table[b * 256 + a] and output[k] = the new accumulator[k].
void TableFeedback(uint8_t* source, uint8_t* accumulator, const uint8_t* table, uint8_t* output);
