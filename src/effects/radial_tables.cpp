#include "effects/radial_tables.h"

#include <cmath>
#include <cstddef>

double ComputeAngleUnit() { return 3.1415926 * 0.0078125; }

namespace {

// Truncation toward zero to 32 bits as the processor does it: a value that is not a
// number or does not fit gives 80000000h. Only the low byte is ever kept, so
// infinities and 0/0 from the centre row store 0 instead of being undefined.
int32_t TruncateTo32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint8_t LowByte(double value) { return static_cast<uint8_t>(TruncateTo32(value)); }

template <class Entry>
void FillWindow(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, Entry entry) {
  const ptrdiff_t width = ptrdiff_t{xmax} + 1;
  for (int y = y0; y <= ymax; ++y) {
    uint8_t* row = buffer + base + y * width;
    for (int x = x0; x <= xmax; ++x) row[x] = entry(x, y);
  }
}

void FillDepth(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, int scale, int add,
               double threshold, bool inverted) {
  const double cx = xmax * 0.5;
  const double cy = ymax * 0.5;
  const double r = 1.0 / static_cast<double>(scale & 0xFF);
  const unsigned offset = static_cast<unsigned>(add) & 0xFF;
  FillWindow(buffer, base, x0, y0, xmax, ymax, [=](int x, int y) {
    const double fx = (cx - x) * r;
    const double fy = (cy - y) * r;
    const double d = std::sqrt(fx * fx + fy * fy);
    const unsigned depth = d > threshold ? LowByte(256.0 / d) : 255u;
    const uint8_t v = static_cast<uint8_t>(depth + offset);
    return inverted ? static_cast<uint8_t>(255 - v) : v;
  });
}

}  // namespace

// Set by a static initialiser, before main, like the other start-up constants.
double AngleUnit = ComputeAngleUnit();

double AngleOf(double t) { return std::atan(t) / AngleUnit; }

void DepthTable(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, int scale, int add,
                double threshold) {
  FillDepth(buffer, base, x0, y0, xmax, ymax, scale, add, threshold, false);
}

void DepthTableInverted(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax, int scale, int add,
                        double threshold) {
  FillDepth(buffer, base, x0, y0, xmax, ymax, scale, add, threshold, true);
}

void AngleTable(uint8_t* buffer, int base, int x0, int y0, int xmax, int ymax) {
  const double cx = xmax * 0.5;
  const double cy = ymax * 0.5;
  FillWindow(buffer, base, x0, y0, xmax, ymax, [=](int x, int y) {
    // On the centre row the divisor is 0: +inf or -inf give the horizontal
    // directions, 0/0 at the centre itself stores 0.
    const double t = (cx - x) / (cy - y);
    const double a = y > cy ? AngleOf(t) + 192.0 : AngleOf(t) + 64.0;
    return LowByte(a);
  });
}
