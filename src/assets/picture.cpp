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

// The band's layout: the title sits over the five panels below it (columns 0-400),
// the sun over the black to their right, so that the band on its own and the band
// with the panels under it both balance around the middle of the screen.
constexpr int kHorizon = 160;
constexpr double kSunX = 520, kSunR = 46;
constexpr double kTitleCentre = 200;

// Sun rows: bright at the top to deep at the horizon, with slits widening downwards.
// `h` is 1 at the top of the disc and 0 on the horizon; false where a slit is.
bool SunRow(double h, int rowsAboveHorizon, int scale) {
  return !(h < 0.55 && (rowsAboveHorizon % (2 * scale)) < (5 - static_cast<int>(h * 9)) * scale / 4);
}

void PaintTitleBand(Canvas& c) {
  const PictureRect& band = kTitleBand;
  Noise stars(0xC0FFEE);
  std::vector<std::pair<int, int>> starAt;
  for (int i = 0; i < 110; ++i) {
    const int x = static_cast<int>((stars.Next() + 1) / 2 * 639);
    const int y = band.top + 2 + static_cast<int>((stars.Next() + 1) / 2 * (kHorizon - band.top - 12));
    starAt.push_back({x, y});
  }

  // Sky, sun and floor first; the letters' tubes and glow go over them. The sky
  // starts from black at the band's top edge, so the band grows out of the dark.
  Paint(band, [&](int x, int y, int, int) {
    if (y < kHorizon) {
      const double sky = 0.47 * std::pow((y - band.top) / double(kHorizon - band.top), 2.0);
      const double d = std::hypot(x - kSunX, y - kHorizon);
      if (d <= kSunR) {
        const double h = (kHorizon - y) / kSunR;
        if (SunRow(h, kHorizon - y, 4)) {
          c.Level(x, y, kFire, 0.55 + 0.38 * h);
          return;
        }
      }
      const double halo = 0.32 * (1 - Smooth(kSunR, kSunR + 34, d));
      c.Level(x, y, kNight, std::min(0.75, sky + halo));
      return;
    }
    // Floor: a perspective grid, with the sun's reflection shimmering on it.
    const int depth = y - kHorizon;  // 0 .. 23
    const double near = depth / 23.0;
    bool line = depth == 0;
    for (int lineDepth : {2, 5, 9, 14, 20}) line = line || depth == lineDepth;
    const double across = std::abs(x - kSunX) / (kSunR * (0.7 + 0.5 * near));
    if (!line && across < 1 && depth % 3 != 1) {
      c.Level(x, y, kFire, (0.62 - 0.3 * near) * (1 - across * across));
      return;
    }
    if (line)
      c.Level(x, y, kMagenta, depth == 0 ? 0.92 : 0.45 + 0.4 * near);
    else
      c.Level(x, y, kNight, 0.14 + 0.1 * (1 - near));
  });
  // The floor's lines that run towards the sun: 60 px apart on the bottom row, meeting
  // a little above the horizon.
  // Lines further left would lie almost flat and break into steps: the floor under
  // the title keeps only its cross lines.
  for (int k = -5; k <= 3; ++k) {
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
    if (std::hypot(x - kSunX, y - kHorizon) < kSunR + 22) continue;
    // Stars fade in from the top edge, like the sky.
    const double fade = std::min(1.0, 0.45 + (y - band.top) / 20.0);
    const double twinkle = (0.7 + 0.3 * ((x * 7 + y * 13) % 5) / 4.0) * fade;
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
  const double left = kTitleCentre - (4 * kLetterW + 3 * kGap) / 2;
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
          c.Set(x, y, 0);  // a dark rim makes the tube stand off the sky
        } else if (d <= 15) {
          const double glow = 0.5 * std::exp(-(d - 6.5) / 3.0);
          if (glow > 0.09) c.Level(x, y, kCyan, glow);
        }
      }
    }
  }
}

// --- The five panels ------------------------------------------------------------------
//
// One view seen five times, like the frames of a film: a small horizon at the same
// height in every panel, on which the sun rises step by step until, in the last
// panel, it stands half over the horizon as the band's sun does. Each panel is a card
// of its own (a black margin, a thin frame), so the row is finished after any of them.

constexpr int kPanelHorizon = 248;
constexpr double kPanelSunR = 21;

void PaintDawnPanel(Canvas& c, const PictureRect& r, int step) {
  const double dawn = step / 4.0;  // 0: before sunrise, 1: the band's sun
  const PictureRect card = {r.top + 4, r.bottom - 4, r.left + 3, r.right - 3};
  const PictureRect in = {card.top + 1, card.bottom - 1, card.left + 1, card.right - 1};
  const double cx = (in.left + in.right) / 2.0;
  // How far the sun's centre is under the horizon, step by step.
  static constexpr double kSunDepth[5] = {kPanelSunR + 9, kPanelSunR - 4, kPanelSunR * 0.55,
                                          kPanelSunR * 0.25, 0};
  const double sunY = kPanelHorizon + kSunDepth[step];
  const int H = kPanelHorizon;
  Noise stars(0x5EED + static_cast<uint32_t>(step));
  Paint(in, [&](int x, int y, int, int) {
    const double d = std::hypot(x - cx, y - sunY);
    // Where two ramps meet, an ordered dither mixes them instead of a hard edge.
    const double mix = (Dither(x, y) * (kRampLength - 1) + 0.47) * 0.12 - 0.06;
    if (y < H) {
      const double t = (H - y) / double(H - in.top);  // 0 at the horizon, 1 at the top
      if (d <= kPanelSunR) {
        const double h = (sunY - y) / kPanelSunR;
        if (SunRow(std::max(0.0, h), H - y, 2)) {
          c.Level(x, y, kFire, 0.55 + 0.38 * std::clamp(h, 0.0, 1.0) + 0.05 * dawn);
          return;
        }
      }
      const double night = 0.07 + 0.22 * (1 - t) * (1 - t) + 0.2 * dawn * (1 - t * t);
      const double glow = (0.4 + 0.3 * dawn) * std::pow(1 - t, 2.6 - 1.6 * dawn) *
                          (0.6 + 0.4 * std::exp(-std::pow((x - cx) / 24.0, 2)));
      const double halo =
          (0.16 + 0.34 * dawn) * std::pow(1 - Smooth(kPanelSunR - 2, kPanelSunR + 20, d), 1.5);
      if (halo > 0.1 && halo + mix >= std::max(glow, night)) {
        c.Level(x, y, kFire, halo);
      } else if (glow + mix > night) {
        c.Level(x, y, kMagenta, glow);
      } else {
        c.Level(x, y, kNight, night);
      }
      return;
    }
    // Floor: a grid that lights up as the sun rises, and the sun's reflection on it.
    const int depth = y - H;
    const double near = std::min(1.0, depth / 40.0);
    const double gx = (x - cx) * 10.0 / std::max(1, depth);
    const double toLine = std::abs(gx - 16.0 * std::round(gx / 16.0)) * depth / 10.0;
    bool line = depth == 0 || (depth >= 8 && toLine < 0.55);
    for (int lineDepth : {3, 7, 12, 18, 25, 33, 42}) line = line || depth == lineDepth;
    // The reflection: dashes on the water, narrowing towards the viewer.
    const double across = std::abs(x - cx) / (kPanelSunR * (0.95 - 0.8 * near));
    const double shine = (0.15 + 0.65 * dawn) * (1 - across * across) * std::exp(-depth / 22.0);
    if (across < 1 && depth % 3 == 1 && shine > 0.1) {
      c.Level(x, y, kFire, shine + 0.12);
    } else if (line) {
      c.Level(x, y, kMagenta, (depth == 0 ? 0.5 : 0.22 + 0.3 * near) + 0.35 * dawn);
    } else {
      c.Level(x, y, kNight, 0.1 + 0.06 * (1 - near));
    }
  });
  // Stars in the dark panels, fewer as the sky brightens.
  const int count = (in.right - in.left) * (4 - step) / 12;
  for (int i = 0; i < count; ++i) {
    const int x = in.left + 1 + static_cast<int>((stars.Next() + 1) / 2 * (in.right - in.left - 2));
    const int y = in.top + 1 + static_cast<int>((stars.Next() + 1) / 2 * (H - in.top - 30));
    c.Level(x, y, kNight, 0.6 + 0.1 * ((x + y) % 4));
  }
  // The card's frame brightens with the morning.
  const uint8_t frame = Colour(kMagenta, 0.45 + 0.35 * dawn);
  for (int x = card.left; x <= card.right; ++x) {
    c.Set(x, card.top, frame);
    c.Set(x, card.bottom, frame);
  }
  for (int y = card.top; y <= card.bottom; ++y) {
    c.Set(card.left, y, frame);
    c.Set(card.right, y, frame);
  }
}

}  // namespace

Picture PaintPicture() {
  Canvas c;
  PaintTitleBand(c);
  for (int step = 0; step < 5; ++step) PaintDawnPanel(c, kPanels[step], step);
  Picture p;
  p.pixels = c.Take();
  p.palette = MakePalette();
  return p;
}

}  // namespace assets
