/*
 * Three line plotters share one integer walk over linear buffer offsets and differ only in their
 * plot callback: a saturating add with a bounds test, the same add without the test, or a table
 * lookup on the old value and its saturated sum.
 */
#include "effects/lines.h"

namespace {

constexpr int64_t kSmallScreenBytes = 64000;

// The one walk the three rasterisers share: a single error term over linear
// offsets. 64-bit offsets so that wild coordinates cannot overflow before the
// bounds test of the 320-wide variants sees them.
template <int64_t Width, class Plot>
inline void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  const int64_t stepX = dx < 0 ? -1 : 1;
  // One step in y moves the offset by a whole row of Width bytes.
  const int64_t stepY = dy < 0 ? -Width : Width;
  const int64_t ax = dx < 0 ? -dx : dx;
  const int64_t ay = dy < 0 ? -dy : dy;
  int64_t offset = int64_t{y1} * Width + x1;
  int64_t error = 0;
  // The longer axis takes a step on every pixel; when |dx| equals |dy| the y branch runs, and it
  // still steps diagonally each time.
  if (ax > ay) {
    for (int64_t n = ax + 1; n > 0; --n) {
      plot(offset);
      error += ay;
      offset += stepX;
      // Example (0,0) to (4,2): ax = 4 and ay = 2 give the pixels (0,0), (1,1), (2,1), (3,2),
      // (4,2), five in all, which is ax + 1.
      if (error > 0) {
        error -= ax;
        offset += stepY;
      }
    }
  } else {
    for (int64_t n = ay + 1; n > 0; --n) {
      plot(offset);
      error += ax;
      offset += stepY;
      if (error > 0) {
        error -= ay;
        offset += stepX;
      }
    }
  }
}

inline uint8_t SaturatedAdd(uint8_t old, unsigned increment) {
  // The sum is at most 255 + 255 = 510, so it cannot overflow unsigned before the clamp.
  const unsigned sum = old + increment;
  return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

inline bool OnSmallScreen(int64_t offset) { return offset >= 0 && offset < kSmallScreenBytes; }

}  // namespace

void AddLine320(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer) {
  // Only the low byte of increment is kept: -1 becomes 255 and 256 becomes 0.
  const unsigned add = static_cast<unsigned>(increment) & 0xFF;
  WalkLine<320>(x1, y1, x2, y2, [=](int64_t offset) {
    if (OnSmallScreen(offset)) buffer[offset] = SaturatedAdd(buffer[offset], add);
  });
}

void AddLine640(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer) {
  const unsigned add = static_cast<unsigned>(increment) & 0xFF;
  WalkLine<640>(x1, y1, x2, y2, [=](int64_t offset) { buffer[offset] = SaturatedAdd(buffer[offset], add); });
}

void MapLine320(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer, const uint8_t* table) {
  const unsigned add = static_cast<unsigned>(increment) & 0xFF;
  WalkLine<320>(x1, y1, x2, y2, [=](int64_t offset) {
    if (!OnSmallScreen(offset)) return;
    const uint8_t old = buffer[offset];
    // The table sees both the old byte and its saturated sum, packed as old * 256 + new.
    buffer[offset] = table[old * 256u + SaturatedAdd(old, add)];
  });
}
