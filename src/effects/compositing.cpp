/*
 * Rectangle copies and blends reduce to per-row calls: ForRows320 turns a rectangle into a source
 * offset, a destination offset and a length for each row, and the row helpers pick a fast form
 * (memcpy, a __restrict loop, or the rows:: blends) when the two ranges share no byte, or
 * otherwise a byte-by-byte loop in left-to-right order. BlendScreen320 and BlendRectPitched walk
 * their rows themselves. TableFeedback is a separate whole-screen pass with no rows.
 */
#include "effects/compositing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/rows.h"

namespace {

constexpr ptrdiff_t kPitch = 320;
constexpr ptrdiff_t kScreenHeight = 200;
// 320 * 200.
constexpr ptrdiff_t kScreenBytes = 64000;

// True when [a, a + n) and [b, b + n) share no byte. Compared as integers, since
// the buffers need not belong to one array.
inline bool Apart(const uint8_t* a, const uint8_t* b, ptrdiff_t n) {
  const auto pa = reinterpret_cast<uintptr_t>(a);
  const auto pb = reinterpret_cast<uintptr_t>(b);
  return pa + static_cast<uintptr_t>(n) <= pb || pb + static_cast<uintptr_t>(n) <= pa;
}

// Every row operation has a fast form for rows that do not overlap (the compiler
// vectorises it) and a byte-by-byte form that keeps the left-to-right order
// exactly when they do.

void CopyRow(const uint8_t* s, uint8_t* d, ptrdiff_t n) {
  if (Apart(s, d, n)) {
    std::memcpy(d, s, static_cast<size_t>(n));
  } else {
    for (ptrdiff_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

void MaskedRowApart(const uint8_t* __restrict s, uint8_t* __restrict d, ptrdiff_t n) {
  // The __restrict promise holds only because MaskedRow calls this after Apart has confirmed the
  // rows share no byte.
  for (ptrdiff_t i = 0; i < n; ++i) d[i] = s[i] != 0 ? s[i] : d[i];
}

void MaskedRow(const uint8_t* s, uint8_t* d, ptrdiff_t n) {
  if (Apart(s, d, n)) {
    MaskedRowApart(s, d, n);
  } else {
    for (ptrdiff_t i = 0; i < n; ++i) {
      if (s[i] != 0) d[i] = s[i];
    }
  }
}

inline uint8_t Blend(unsigned w, unsigned image, unsigned background) {
  // Example: w = 128, image 200, background 100 gives (25600 + 12800) >> 8 = 150; w = 255 with
  // image 255 and background 0 gives 254, so the image is never reached exactly.
  return static_cast<uint8_t>((w * image + (256 - w) * background) >> 8);
}

void BlendRow(const uint8_t* w, const uint8_t* image, const uint8_t* background, uint8_t* d, ptrdiff_t n) {
  if (n <= 0) return;
  // The fast forms need d clear of weights and image; the background may be exactly d (in place)
  // or wholly apart, and any partial overlap falls through to the byte loop.
  if (Apart(d, w, n) && Apart(d, image, n)) {
    // BlendInPlace blends every byte, weight 0 included, yet still matches the skip rule, since (0
    // + 256 * d) >> 8 = d.
    if (background == d) return rows::BlendInPlace(w, image, d, n);
    if (Apart(d, background, n)) return rows::BlendApart(w, image, background, d, n);
  }
  for (ptrdiff_t i = 0; i < n; ++i) {
    const unsigned weight = w[i];
    // A weight of 0 leaves the destination byte unwritten.
    if (weight != 0) d[i] = Blend(weight, image[i], background[i]);
  }
}

// Walks rows y1..y2 of a rectangle of columns x1..x2 on 320-wide buffers, the
// destination shifted by (dx, dy).
template <class Row>
void ForRows320(int x1, int y1, int x2, int y2, int dx, int dy, Row row) {
  // Rows with y1 > y2 need no test: the loop simply does not run.
  if (x1 > x2) return;
  // Both ends inclusive: x1 = 10, x2 = 19 gives 10 bytes per row.
  const ptrdiff_t n = ptrdiff_t{x2} - x1 + 1;
  for (ptrdiff_t y = y1; y <= y2; ++y) {
    // Offsets are computed in ptrdiff_t, so y * 320 is not done in int.
    row(y * kPitch + x1, (y + dy) * kPitch + x1 + dx, n);
  }
}

}  // namespace

void CopyRect320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int /*dx*/,
                 int /*dy*/) {
  // The destination offset equals the source offset, because 0, 0 is passed for the shift.
  ForRows320(x1, y1, x2, y2, 0, 0,
             [=](ptrdiff_t from, ptrdiff_t to, ptrdiff_t n) { CopyRow(source + from, destination + to, n); });
}

void CopyRectMasked320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination,
                       int /*dx*/, int /*dy*/) {
  ForRows320(x1, y1, x2, y2, 0, 0, [=](ptrdiff_t from, ptrdiff_t to, ptrdiff_t n) {
    MaskedRow(source + from, destination + to, n);
  });
}

void CopyRectTransparent320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination,
                            int dx, int dy) {
  // Identical to CopyRectMasked320, so it also ignores dx and dy.
  CopyRectMasked320(source, x1, y1, x2, y2, destination, dx, dy);
}

void CopyRectMaskedTo320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int dx,
                         int dy) {
  ForRows320(x1, y1, x2, y2, dx, dy, [=](ptrdiff_t from, ptrdiff_t to, ptrdiff_t n) {
    MaskedRow(source + from, destination + to, n);
  });
}

void CopyRectTo320(const uint8_t* source, int x1, int y1, int x2, int y2, uint8_t* destination, int /*dx*/,
                   int dy) {
  // Only dy is forwarded, so the rows move vertically and the columns stay put.
  ForRows320(x1, y1, x2, y2, 0, dy,
             [=](ptrdiff_t from, ptrdiff_t to, ptrdiff_t n) { CopyRow(source + from, destination + to, n); });
}

void BlendScreen320(const uint8_t* weights, const uint8_t* image, const uint8_t* background,
                    uint8_t* destination, int x, int y) {
  for (ptrdiff_t r = 0; r < kScreenHeight; ++r) {
    const ptrdiff_t from = r * kPitch;
    const ptrdiff_t to = (y + r) * kPitch + x;
    // Weights and image are read from their own origin, one full 320-byte row each time;
    // background and destination are read at the placed position.
    BlendRow(weights + from, image + from, background + to, destination + to, kPitch);
  }
}

void BlendRect320(const uint8_t* weights, const uint8_t* image, const uint8_t* background,
                  uint8_t* destination, int x1, int y1, int x2, int y2, int dx, int dy) {
  ForRows320(x1, y1, x2, y2, dx, dy, [=](ptrdiff_t from, ptrdiff_t to, ptrdiff_t n) {
    BlendRow(weights + from, image + from, background + to, destination + to, n);
  });
}

void BlendRectPitched(const uint8_t* image, const uint8_t* weights, const uint8_t* background,
                      uint8_t* destination, int x1, int y1, int x2, int y2, int dx, int dy, int imagePitch,
                      int destinationPitch, int backgroundPitch) {
  // End exclusive: x1 = 10, x2 = 20 gives 10 bytes, and an empty or reversed range returns.
  const ptrdiff_t n = ptrdiff_t{x2} - x1;
  if (n <= 0) return;
  for (ptrdiff_t y = y1; y < y2; ++y) {
    const ptrdiff_t from = y * imagePitch + x1;
    // The weights are indexed with imagePitch, the same offset as the image.
    BlendRow(weights + from, image + from, background + (y + dy) * backgroundPitch + x1 + dx,
             destination + (y + dy) * destinationPitch + x1 + dx, n);
  }
}

void TableFeedback(uint8_t* source, uint8_t* accumulator, const uint8_t* table, uint8_t* output) {
  for (ptrdiff_t k = 0; k < kScreenBytes; ++k) {
    const unsigned a = source[k];
    const unsigned b = accumulator[k];
    source[k] = table[a];
    // The table is indexed by old accumulator and old source together, which needs 65536 entries;
    // a and b are read before either write at k.
    accumulator[k] = table[b * 256 + a];
    output[k] = accumulator[k];
  }
}
