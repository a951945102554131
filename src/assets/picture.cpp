#include "assets/picture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "assets/synth.h"

namespace assets {
namespace {

// The four ramps, each keyed by a few colours from black to its brightest. A streak
// that darkens a pixel past the bottom of its ramp lands on the top of the ramp below:
// the night sky, the largest dark area, is ramp 0 and so just goes black; magenta and
// fire sit above their neighbouring hues (violet, pink), and cyan, used mostly bright,
// comes last.
enum Ramp { kNight = 0, kMagenta = 1, kFire = 2, kCyan = 3 };

struct Key {
  double at;
  double r, g, b;
};

const std::vector<Key> kRampKeys[4] = {
    {{0, 0, 0, 0}, {0.35, 12, 8, 64}, {0.7, 64, 44, 156}, {1, 176, 164, 244}},
    {{0, 0, 0, 0}, {0.3, 72, 0, 52}, {0.6, 204, 28, 140}, {0.85, 255, 112, 204}, {1, 255, 230, 246}},
    {{0, 0, 0, 0},
     {0.25, 84, 0, 0},
     {0.5, 204, 52, 0},
     {0.75, 255, 164, 24},
     {0.9, 255, 232, 96},
     {1, 255, 255, 232}},
    {{0, 0, 0, 0}, {0.3, 0, 40, 72}, {0.6, 0, 152, 192}, {0.85, 84, 232, 250}, {1, 232, 255, 255}},
};

std::array<uint8_t, 768> MakePalette() {
  std::array<uint8_t, 768> pal{};
  for (int ramp = 0; ramp < 4; ++ramp) {
    const std::vector<Key>& keys = kRampKeys[ramp];
    for (int i = 0; i < kRampLength; ++i) {
      const double t = static_cast<double>(i) / (kRampLength - 1);
      size_t k = 1;
      while (k + 1 < keys.size() && keys[k].at < t) ++k;
      const Key& a = keys[k - 1];
      const Key& b = keys[k];
      const double f = std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0);
      const size_t at = static_cast<size_t>(ramp * kRampLength + i) * 3;
      pal[at] = static_cast<uint8_t>(std::lround(a.r + (b.r - a.r) * f));
      pal[at + 1] = static_cast<uint8_t>(std::lround(a.g + (b.g - a.g) * f));
      pal[at + 2] = static_cast<uint8_t>(std::lround(a.b + (b.b - a.b) * f));
    }
  }
  return pal;
}

uint8_t Colour(Ramp ramp, double level) {
  // Black is colour 0 whatever the ramp: streaks leave it black.
  if (level < 0.02) return 0;
  const int i = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * (kRampLength - 1)));
  return static_cast<uint8_t>(ramp * kRampLength + i);
}

// 4x4 ordered dither, as a level offset of up to half a palette step.
double Dither(int x, int y) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kBayer[y & 3][x & 3] / 16.0 - 0.47) / (kRampLength - 1);
}

class Canvas {
 public:
  Canvas() : pixels_(kPictureWidth * kPictureHeight, 0) {}
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight) pixels_[Index(x, y)] = c;
  }
  void Level(int x, int y, Ramp ramp, double level) { Set(x, y, Colour(ramp, level + Dither(x, y))); }
  std::vector<uint8_t> Take() { return std::move(pixels_); }

 private:
  static size_t Index(int x, int y) {
    return static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x);
  }
  std::vector<uint8_t> pixels_;
};

// Fills a rectangle, handing each pixel's coordinates relative to its top-left.
void Paint(const PictureRect& r, const std::function<void(int x, int y, int u, int v)>& f) {
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) f(x, y, x - r.left, y - r.top);
}

double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// --- The title band -----------------------------------------------------------------

struct Segment {
  double x0, y0, x1, y1;
};
struct Arc {
  double cx, cy, radius, from, to;  // angles in radians, y down
};

double SegmentDistance(const Segment& s, double px, double py) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

double ArcDistance(const Arc& a, double px, double py) {
  double angle = std::atan2(py - a.cy, px - a.cx);
  if (angle < a.from) angle += 2 * kPi;
  if (angle >= a.from && angle <= a.to) return std::abs(std::hypot(px - a.cx, py - a.cy) - a.radius);
  const double ex0 = a.cx + a.radius * std::cos(a.from), ey0 = a.cy + a.radius * std::sin(a.from);
  const double ex1 = a.cx + a.radius * std::cos(a.to), ey1 = a.cy + a.radius * std::sin(a.to);
  return std::min(std::hypot(px - ex0, py - ey0), std::hypot(px - ex1, py - ey1));
}

// The title's letters as neon tubes: centre lines in a 62 x 58 box per letter.
struct Letter {
  std::vector<Segment> segments;
  std::vector<Arc> arcs;
};

std::vector<Letter> TitleLetters() {
  constexpr double w = 62, h = 58, m = 7;  // box and margin to the tube's centre
  const double r = (w - 2 * m) / 2;
  return {
      {{{m, m, w / 2, h - m}, {w - m, m, w / 2, h - m}}, {}},                                   // V
      {{{m, m, m, h - m - r}, {w - m, m, w - m, h - m - r}}, {{w / 2, h - m - r, r, 0, kPi}}},  // U
      {{{m, h - m, m, m}, {m, m, w - m, h - m}, {w - m, h - m, w - m, m}}, {}},                 // N
      {{{m - 2, m, w - m + 2, m}, {w / 2, m, w / 2, h - m}}, {}},                               // T
  };
}

void PaintTitleBand(Canvas& c) {
  const PictureRect& band = kTitleBand;
  constexpr int kHorizon = 160;
  constexpr double kSunX = 320, kSunY = kHorizon, kSunR = 50;
  Noise stars(0xC0FFEE);
  std::vector<std::pair<int, int>> starAt;
  for (int i = 0; i < 90; ++i) {
    const int x = static_cast<int>((stars.Next() + 1) / 2 * 639);
    const int y = band.top + 1 + static_cast<int>((stars.Next() + 1) / 2 * (kHorizon - band.top - 12));
    starAt.push_back({x, y});
  }

  // Sky, sun and floor first; the letters' tubes and glow go over them.
  Paint(band, [&](int x, int y, int, int) {
    if (y < kHorizon) {
      const double sky = 0.08 + 0.42 * std::pow((y - band.top) / double(kHorizon - band.top), 2.2);
      const double d = std::hypot(x - kSunX, y - kSunY);
      if (d <= kSunR) {
        // Sun: yellow at the top to deep orange at the horizon, with slits widening downwards.
        const double h = (kSunY - y) / kSunR;  // 1 at the top, 0 at the horizon
        const int fromBottom = kHorizon - y;
        const bool slit = h < 0.55 && (fromBottom % 8) < (5 - static_cast<int>(h * 9));
        if (!slit) {
          c.Level(x, y, kFire, 0.55 + 0.38 * h);
          return;
        }
      }
      const double halo = 0.3 * (1 - Smooth(kSunR, kSunR + 28, d));
      c.Level(x, y, kNight, std::min(0.75, sky + halo));
      return;
    }
    // Floor: a perspective grid running to the sun's centre.
    const int depth = y - kHorizon;  // 0 .. 23
    const double near = depth / 23.0;
    bool line = depth == 0;
    for (int lineDepth : {2, 5, 9, 14, 20}) line = line || depth == lineDepth;
    if (line)
      c.Level(x, y, kMagenta, depth == 0 ? 0.92 : 0.45 + 0.4 * near);
    else
      c.Level(x, y, kNight, 0.14 + 0.1 * (1 - near));
  });
  // The floor's lines that run towards the sun: 60 px apart on the bottom row, meeting
  // a little above the horizon.
  for (int k = -12; k <= 12; ++k) {
    const double xTop = kSunX + k * 60.0 * 6.0 / 27.0, xBottom = kSunX + k * 60.0;
    const int steps = static_cast<int>(std::abs(xBottom - xTop) + (band.bottom - kHorizon)) * 2 + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const int x = static_cast<int>(std::lround(xTop + (xBottom - xTop) * t));
      const int y = kHorizon + 2 + static_cast<int>(std::lround((band.bottom - kHorizon - 2) * t));
      if (x >= 0 && x < kPictureWidth) c.Level(x, y, kMagenta, 0.45 + 0.4 * (y - kHorizon) / 23.0);
    }
  }
  for (auto [x, y] : starAt) {
    if (std::hypot(x - kSunX, y - kSunY) < kSunR + 18) continue;
    const double twinkle = 0.7 + 0.3 * ((x * 7 + y * 13) % 5) / 4.0;
    c.Level(x, y, kNight, twinkle);
    if ((x + y) % 4 == 0) {  // a few bigger stars with a cross
      c.Level(x - 1, y, kNight, twinkle * 0.75);
      c.Level(x + 1, y, kNight, twinkle * 0.75);
      c.Level(x, y - 1, kNight, twinkle * 0.75);
      c.Level(x, y + 1, kNight, twinkle * 0.75);
    }
  }

  const std::vector<Letter> letters = TitleLetters();
  constexpr double kLetterW = 62, kGap = 26, kTop = 97;
  const double left = 320 - (4 * kLetterW + 3 * kGap) / 2;
  for (size_t i = 0; i < letters.size(); ++i) {
    const double ox = left + i * (kLetterW + kGap);
    for (int y = band.top; y <= kHorizon + 8; ++y) {
      for (int x = static_cast<int>(ox) - 16; x <= static_cast<int>(ox + kLetterW) + 16; ++x) {
        const double px = x + 0.5 - ox, py = y + 0.5 - kTop;
        double d = 1e9;
        for (const Segment& s : letters[i].segments) d = std::min(d, SegmentDistance(s, px, py));
        for (const Arc& a : letters[i].arcs) d = std::min(d, ArcDistance(a, px, py));
        if (d <= 1.6) {
          c.Level(x, y, kCyan, 1.0);  // the tube's hot core
        } else if (d <= 5.5) {
          c.Level(x, y, kCyan, 0.93 - 0.2 * (d - 1.6) / 3.9);
        } else if (d <= 6.5) {
          c.Set(x, y, 0);  // a dark rim makes the tube stand off the sun
        } else if (d <= 15) {
          const double glow = 0.5 * std::exp(-(d - 6.5) / 3.0);
          if (glow > 0.09) c.Level(x, y, kCyan, glow);
        }
      }
    }
  }
}

// --- The five panels ------------------------------------------------------------------

void Frame(Canvas& c, const PictureRect& r, Ramp ramp) {
  for (int x = r.left; x <= r.right; ++x) {
    c.Set(x, r.top, Colour(ramp, 0.55));
    c.Set(x, r.bottom, Colour(ramp, 0.55));
  }
  for (int y = r.top; y <= r.bottom; ++y) {
    c.Set(r.left, y, Colour(ramp, 0.55));
    c.Set(r.right, y, Colour(ramp, 0.55));
  }
}

PictureRect Inside(const PictureRect& r) { return {r.top + 1, r.bottom - 1, r.left + 1, r.right - 1}; }

// 1: a tunnel of checkered rings spiralling into the dark.
void PaintTunnel(Canvas& c, const PictureRect& r) {
  const double cx = (r.right - r.left) / 2.0, cy = (r.bottom - r.top) / 2.0 - 6;
  Paint(Inside(r), [&](int x, int y, int u, int v) {
    const double dx = u - cx, dy = (v - cy) * 1.1;
    const double dist = std::max(1.0, std::hypot(dx, dy));
    const double depth = 900.0 / dist;
    const double angle = std::atan2(dy, dx) / (2 * kPi) + depth * 0.004;
    const int check =
        (static_cast<int>(std::floor(depth / 6)) + static_cast<int>(std::floor(angle * 16 + 16))) & 1;
    const double light = Smooth(4, 70, dist);
    c.Level(x, y, kNight, light * (check ? 0.95 : 0.52));
  });
  Frame(c, r, kNight);
}

// Accumulates lines additively, then shows the sum through one ramp.
class LightBuffer {
 public:
  LightBuffer(int w, int h) : w_(w), h_(h), v_(static_cast<size_t>(w * h), 0.0) {}
  void Add(double x, double y, double amount) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    Put(ix, iy, amount * (1 - fx) * (1 - fy));
    Put(ix + 1, iy, amount * fx * (1 - fy));
    Put(ix, iy + 1, amount * (1 - fx) * fy);
    Put(ix + 1, iy + 1, amount * fx * fy);
  }
  void Line(double x0, double y0, double x1, double y1, double amount) {
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) * 2)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      Add(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, amount * 0.5);
    }
  }
  double At(int x, int y) const { return v_[static_cast<size_t>(y * w_ + x)]; }

 private:
  void Put(int x, int y, double a) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) v_[static_cast<size_t>(y * w_ + x)] += a;
  }
  int w_, h_;
  std::vector<double> v_;
};

// 2: a spinning wire cube leaving fading copies of itself as it falls.
void PaintVectorCube(Canvas& c, const PictureRect& r) {
  const PictureRect in = Inside(r);
  const int w = in.right - in.left + 1, h = in.bottom - in.top + 1;
  LightBuffer light(w, h);
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                        {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  constexpr int kCopies = 3;
  for (int copy = 0; copy < kCopies; ++copy) {
    const double a = 0.55 + copy * 0.45, b = 0.35 + copy * 0.3;
    const double cx = w / 2.0, cy = 21 + copy * (h - 42) / (kCopies - 1.0);
    double px[8], py[8];
    for (int i = 0; i < 8; ++i) {
      double x = i & 1 ? 1 : -1, y = i & 2 ? 1 : -1, z = i & 4 ? 1 : -1;
      const double x1 = x * std::cos(a) - z * std::sin(a), z1 = x * std::sin(a) + z * std::cos(a);
      const double y2 = y * std::cos(b) - z1 * std::sin(b), z2 = y * std::sin(b) + z1 * std::cos(b);
      const double scale = (11.0 + 3 * copy) / (1 + z2 * 0.2);
      px[i] = cx + x1 * scale;
      py[i] = cy + y2 * scale;
    }
    // Older copies fade: the trail of a cube falling through the panel.
    const double amount = 0.35 + 0.65 * copy / (kCopies - 1.0);
    for (const auto& e : kEdges) light.Line(px[e[0]], py[e[0]], px[e[1]], py[e[1]], amount);
  }
  // A soft halo around the lines.
  std::vector<double> halo(static_cast<size_t>(w * h), 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) sum += light.At(x + dx, y + dy);
      halo[static_cast<size_t>(y * w + x)] = sum / 25.0;
    }
  Paint(in, [&](int x, int y, int u, int v) {
    const double grid = (u % 8 == 3 && v % 8 == 3) ? 0.22 : 0.0;
    const double glow = std::min(1.0, light.At(u, v) + 1.6 * halo[static_cast<size_t>(v * w + u)]);
    c.Level(x, y, kCyan, std::max(grid, glow * 0.97));
  });
  Frame(c, r, kCyan);
}

// 3: a plasma of interfering waves.
void PaintPlasma(Canvas& c, const PictureRect& r) {
  Paint(Inside(r), [&](int x, int y, int u, int v) {
    const double p = std::sin(u / 9.0) + std::sin(v / 13.0 + 1) + std::sin((u + v) / 17.0) +
                     std::sin(std::hypot(u - 40.0, v - 70.0) / 7.0);
    c.Level(x, y, kMagenta, 0.2 + 0.75 * (0.5 + 0.5 * std::sin(p * 1.6)));
  });
  Frame(c, r, kMagenta);
}

// 4: a tiled emblem, rotated and zoomed.
void PaintRotozoom(Canvas& c, const PictureRect& r) {
  const double angle = 0.47, zoom = 0.55;
  const double ca = std::cos(angle) * zoom, sa = std::sin(angle) * zoom;
  const PictureRect in = Inside(r);
  const double cx = (in.right - in.left) / 2.0, cy = (in.bottom - in.top) / 2.0;
  Paint(in, [&](int x, int y, int u, int v) {
    const double du = u - cx, dv = v - cy;
    const double tu = du * ca - dv * sa + 100, tv = du * sa + dv * ca + 100;
    const double fu = tu / 16 - std::floor(tu / 16), fv = tv / 16 - std::floor(tv / 16);
    // The tile: a diamond inside a square border, on a two-tone check.
    const bool check =
        ((static_cast<int>(std::floor(tu / 16)) + static_cast<int>(std::floor(tv / 16))) & 1) != 0;
    const double diamond = std::abs(fu - 0.5) + std::abs(fv - 0.5);
    double level = check ? 0.42 : 0.34;
    if (diamond < 0.28) level = 0.78 - diamond;
    if (fu < 0.08 || fv < 0.08) level = 0.62;
    const double vignette = 1 - 0.45 * Smooth(20, 60, std::hypot(du, dv * 0.8));
    c.Level(x, y, kFire, level * vignette);
  });
  Frame(c, r, kFire);
}

// Smooth value noise on a lattice, summed over octaves: 0..1.
class ValueNoise {
 public:
  explicit ValueNoise(uint32_t seed) {
    Noise n(seed);
    for (double& v : lattice_) v = (n.Next() + 1) / 2;
  }
  double At(double x, double y) const {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const double fx = Smooth(0, 1, x - ix), fy = Smooth(0, 1, y - iy);
    const double a = Get(ix, iy), b = Get(ix + 1, iy), c = Get(ix, iy + 1), d = Get(ix + 1, iy + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
  }
  double Fractal(double x, double y) const {
    double sum = 0, weight = 0, scale = 1;
    for (int o = 0; o < 4; ++o, scale *= 2) {
      sum += At(x * scale + o * 17.3, y * scale) / scale;
      weight += 1 / scale;
    }
    return sum / weight;
  }

 private:
  double Get(int x, int y) const { return lattice_[static_cast<size_t>((x & 63) + 64 * (y & 63))]; }
  std::array<double, 64 * 64> lattice_{};
};

// 5: flames: tongues of uneven height, licked sideways by turbulence.
void PaintFire(Canvas& c, const PictureRect& r) {
  const PictureRect in = Inside(r);
  const double h = in.bottom - in.top + 1;
  const ValueNoise noise(0xF1AE);
  Paint(in, [&](int x, int y, int u, int v) {
    const double up = (h - v) / h;  // 0 at the bottom, 1 at the top
    const double sway = u + 14 * (noise.Fractal(u / 20.0, v / 14.0) - 0.5) * up;
    const double tongues = 0.42 + 0.22 * std::sin(sway / 6.5) + 0.18 * std::sin(sway / 2.9 + 1.3) +
                           0.25 * (noise.At(sway / 9.0, 3.0) - 0.5);
    const double flicker = 0.35 * (noise.Fractal(u / 7.0, v / 5.0 + 40) - 0.5);
    double heat = 1.0 - up / std::max(0.15, tongues) + flicker;
    heat = std::clamp(heat, 0.0, 1.0);
    const double embers = 0.22 * std::pow(1 - up, 1.5);  // a dull glow behind the flames
    c.Level(x, y, kFire, std::max(embers, std::pow(heat, 0.75) * (0.85 + 0.15 * (1 - up))));
  });
  Frame(c, r, kFire);
}

}  // namespace

Picture PaintPicture() {
  Canvas c;
  PaintTitleBand(c);
  PaintTunnel(c, kPanels[0]);
  PaintVectorCube(c, kPanels[1]);
  PaintPlasma(c, kPanels[2]);
  PaintRotozoom(c, kPanels[3]);
  PaintFire(c, kPanels[4]);
  Picture p;
  p.pixels = c.Take();
  p.palette = MakePalette();
  return p;
}

}  // namespace assets
