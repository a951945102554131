#include "app/gallery/scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "assets/gallery_colours.h"
#include "effects/compositing.h"
#include "effects/lines.h"
#include "effects/radial_tables.h"
#include "effects/rows.h"
#include "effects/texture_mapper.h"
#include "palette/palette_object.h"
#include "video/colour_registers.h"

namespace gallery {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr int kSmallWidth = 320;
constexpr int kSmallHeight = 200;
constexpr int kSmallBytes = kSmallWidth * kSmallHeight;
constexpr int kTextureBytes = 65536;

using PaletteBytes = std::array<uint8_t, 768>;
using Bytes = std::vector<uint8_t>;

uint8_t Six(double fraction) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(fraction * 63.0 + 0.5), 0, 63));
}

void SetEntry(PaletteBytes& p, int i, double red, double green, double blue) {
  p[3 * i] = Six(red);
  p[3 * i + 1] = Six(green);
  p[3 * i + 2] = Six(blue);
}

// Hue in degrees, saturation and value 0..1.
void SetHsv(PaletteBytes& p, int i, double hue, double saturation, double value) {
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360.0;
  const double c = value * saturation;
  const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
  const double m = value - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60.0)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  SetEntry(p, i, r + m, g + m, b + m);
}

// A smooth ramp through the given stops (position 0..1, colour as fractions).
struct Stop {
  double at, red, green, blue;
};
PaletteBytes Ramp(std::initializer_list<Stop> stops) {
  PaletteBytes p{};
  for (int i = 0; i < kEffectColours; ++i) {
    const double f = i / double(kEffectColours - 1);
    const Stop* lo = stops.begin();
    const Stop* hi = stops.begin();
    for (const Stop* s = stops.begin(); s != stops.end(); ++s) {
      if (s->at <= f) lo = s;
      if (s->at >= f) {
        hi = s;
        break;
      }
    }
    const double span = hi->at - lo->at;
    const double t = span > 0 ? (f - lo->at) / span : 0;
    SetEntry(p, i, lo->red + (hi->red - lo->red) * t, lo->green + (hi->green - lo->green) * t,
             lo->blue + (hi->blue - lo->blue) * t);
  }
  return p;
}

void AddUi(PaletteBytes& p) {
  for (const UiEntry& e : kUiPalette) {
    p[3 * e.index] = e.red;
    p[3 * e.index + 1] = e.green;
    p[3 * e.index + 2] = e.blue;
  }
}

// Makes the bytes the palette object's colours in all three forms and shows them.
void Show(PaletteObject& palette, PaletteBytes bytes) {
  AddUi(bytes);
  palette.SetPalette(bytes.data());
  palette.PaletteToRgb();
  palette.RgbToHsvAll();
  palette.ApplyPalette();
}

// Each pixel of a 320 x 200 picture becomes 2 x 2 pixels of the view.
void Upscale(const uint8_t* small, uint8_t* view) {
  for (int y = 0; y < kSmallHeight; ++y) {
    rows::DoublePixels(small + y * kSmallWidth, view + 2 * y * kViewWidth, kSmallWidth, kViewWidth);
  }
}

// 16.16 steps for a texture turned by angle and scaled by zoom texels per pixel.
struct Affine {
  int32_t u, v, du, dv, eu, ev;
};
int32_t Fixed(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::llround(value * 65536.0))));
}
Affine Turned(double angle, double zoom, double centreU, double centreV, int width, int height) {
  const double du = std::cos(angle) * zoom, dv = std::sin(angle) * zoom;
  const double eu = -dv, ev = du;
  const double u = centreU - (width / 2.0) * du - (height / 2.0) * eu;
  const double v = centreV - (width / 2.0) * dv - (height / 2.0) * ev;
  return {Fixed(std::fmod(u, 256.0)), Fixed(std::fmod(v, 256.0)), Fixed(du), Fixed(dv), Fixed(eu), Fixed(ev)};
}

void MapArea(uint8_t* destination, const Bytes& texture, const Affine& a, int width, int height, int pitch) {
  AffineMapArea(destination, texture.data(), a.u, a.v, a.du, a.dv, a.eu, a.ev, width / 8, height / 8, pitch,
                kCombineReplace, 0);
}

// Textures and tables shared by several scenes, made once at start.
struct Shared {
  Bytes plasma = Bytes(kTextureBytes);  // 0..239, meant for a cyclic palette
  Bytes rings = Bytes(kTextureBytes);   // 0..255, soft rings
  Bytes tunnel = Bytes(kTextureBytes);  // 0..29
  Bytes angle = Bytes(kViewWidth * kViewHeight);
  Bytes depth = Bytes(kViewWidth * kViewHeight);

  Shared() {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const double fx = x * kTau / 256.0, fy = y * kTau / 256.0;
        const double f = (std::sin(2 * fx) + std::sin(3 * fy) + std::sin(fx + fy) +
                          std::sin(2 * (fx - fy) + std::sin(fy))) /
                         4.0;
        plasma[y * 256 + x] = static_cast<uint8_t>(static_cast<int>((f + 1.0) * 239.0) % 240);

        const double dx = std::sin(fx) * 128, dy = std::sin(fy) * 128;
        const double r = std::sqrt(dx * dx + dy * dy);
        rings[y * 256 + x] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(r * kTau / 40.0));

        const bool line = (x % 32) < 1 || (y % 32) < 2;
        const double wave = std::sin(fx * 4) * std::sin(fy * 4);
        tunnel[y * 256 + x] = line ? 29 : static_cast<uint8_t>(13 + 12 * wave);
      }
    }
    AngleTable(angle.data(), 0, 0, 0, kViewWidth - 1, kViewHeight - 1);
    DepthTable(depth.data(), 0, 0, 0, kViewWidth - 1, kViewHeight - 1, 16, 0, 1.0);
  }
};

// ---------------------------------------------------------------------------------
// Additive lines: two Lissajous curves and the chords between them, added into a
// buffer that fades a little each frame, so the strokes leave glowing trails.
class LinesScene : public Scene {
 public:
  explicit LinesScene(PaletteObject& palette) : palette_(palette), work_(kViewWidth * kViewHeight) {
    for (int v = 0; v < 256; ++v) {
      decay_[v] = static_cast<uint8_t>(v * 13 / 16);
      show_[v] = static_cast<uint8_t>(v * (kEffectColours - 1) / 255);
    }
  }
  const char* Label() const override { return "LINES"; }
  const char* Title() const override { return "ADDITIVE LINES"; }
  void Enter(uint8_t* view) override {
    Show(palette_, Ramp({{0, 0, 0, 0},
                         {0.3, 0.02, 0.05, 0.45},
                         {0.6, 0.05, 0.6, 0.9},
                         {0.85, 0.6, 0.95, 1.0},
                         {1, 1, 1, 1}}));
    std::fill(work_.begin(), work_.end(), 0);
    Frame(view);
  }
  void Frame(uint8_t* view) override {
    ++t_;
    constexpr int kPoints = 120;
    int ax[kPoints], ay[kPoints], bx[kPoints], by[kPoints];
    for (int i = 0; i < kPoints; ++i) {
      const double th = i * kTau / kPoints;
      ax[i] = 320 + static_cast<int>(290 * std::sin(3 * th + t_ * 0.011));
      ay[i] = 200 + static_cast<int>(185 * std::sin(2 * th + t_ * 0.017));
      bx[i] = 320 + static_cast<int>(200 * std::sin(5 * th - t_ * 0.013 + 1.0));
      by[i] = 200 + static_cast<int>(130 * std::cos(4 * th + t_ * 0.007));
    }
    uint8_t* w = work_.data();
    for (int i = 0; i < kPoints; ++i) {
      const int j = (i + 1) % kPoints;
      AddLine640(ax[i], ay[i], ax[j], ay[j], 90, w);
      AddLine640(bx[i], by[i], bx[j], by[j], 90, w);
      AddLine640(ax[i], ay[i], bx[i], by[i], 18, w);
    }
    // Shown, then faded for the next frame's strokes (in one pass).
    rows::TranslateTwice(show_, decay_, work_.data(), view, static_cast<ptrdiff_t>(work_.size()));
  }

 private:
  PaletteObject& palette_;
  Bytes work_;
  uint8_t decay_[256], show_[256];
  int t_ = 0;
};

// ---------------------------------------------------------------------------------
// Tunnel: a depth and an angle table larger than the view; a window onto them that
// wanders makes the tunnel bend. Each pixel reads the texture at (angle + turn,
// depth + travel) and is darkened with distance.
class TunnelScene : public Scene {
 public:
  TunnelScene(PaletteObject& palette, const Shared& shared)
      : palette_(palette), shared_(shared), depth_(kWidth * kHeight), angle_(kWidth * kHeight) {
    DepthTable(depth_.data(), 0, 0, 0, kWidth - 1, kHeight - 1, 40, 0, 1.0);
    AngleTable(angle_.data(), 0, 0, 0, kWidth - 1, kHeight - 1);
    for (int d = 0; d < 256; ++d) {
      const int level = std::clamp(7 - d / 22, 0, 7);
      shade_[d] = static_cast<uint8_t>(level * 30);
    }
  }
  const char* Label() const override { return "TUNNEL"; }
  const char* Title() const override { return "RADIAL TABLES TUNNEL"; }
  void Enter(uint8_t* view) override {
    PaletteBytes p{};
    for (int level = 0; level < 8; ++level) {
      const double light = (level + 1) / 8.0;
      for (int c = 0; c < 30; ++c) {
        const int i = level * 30 + c;
        if (c == 29) {
          SetEntry(p, i, 0.55 * light, 0.95 * light, 1.0 * light);
        } else {
          const double f = c / 28.0;
          SetHsv(p, i, 280.0 - 250.0 * f, 0.85 - 0.25 * f, (0.35 + 0.65 * f) * light);
        }
      }
    }
    Show(palette_, p);
    Frame(view);
  }
  void Frame(uint8_t* view) override {
    ++t_;
    const int ox = 160 + static_cast<int>(120 * std::sin(t_ * 0.021));
    const int oy = 100 + static_cast<int>(75 * std::sin(t_ * 0.029 + 0.5));
    const uint8_t travel = static_cast<uint8_t>(t_ * 3);
    const uint8_t turn = static_cast<uint8_t>(t_);
    const uint8_t* texture = shared_.tunnel.data();
    for (int y = 0; y < kViewHeight; ++y) {
      const uint8_t* d = depth_.data() + (y + oy) * kWidth + ox;
      const uint8_t* a = angle_.data() + (y + oy) * kWidth + ox;
      // u = 2 * angle + turn: two turns of texture.
      rows::RadialLookup(d, a, shade_, texture, turn, travel, view + y * kViewWidth, kViewWidth);
    }
  }

 private:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 600;
  PaletteObject& palette_;
  const Shared& shared_;
  Bytes depth_, angle_;
  uint8_t shade_[256];
  int t_ = 0;
};

// ---------------------------------------------------------------------------------
// Rotozoom: the affine mapper fills the whole view with the plasma texture, turned
// and zoomed a little more every frame.
class RotozoomScene : public Scene {
 public:
  RotozoomScene(PaletteObject& palette, const Shared& shared) : palette_(palette), shared_(shared) {}
  const char* Label() const override { return "ROTOZOOM"; }
  const char* Title() const override { return "AFFINE TEXTURE MAPPER"; }
  void Enter(uint8_t* view) override {
    PaletteBytes p{};
    for (int i = 0; i < kEffectColours; ++i) {
      const double f = i / double(kEffectColours);
      SetHsv(p, i, 360.0 * f + 200.0, 0.75, 0.55 + 0.45 * std::fabs(std::sin(f * kTau * 2)));
    }
    Show(palette_, p);
    Frame(view);
  }
  void Frame(uint8_t* view) override {
    ++t_;
    const double zoom = 0.6 + 0.4 * std::sin(t_ * 0.011);
    const Affine a = Turned(t_ * 0.008, zoom, t_ * 0.7, t_ * 0.4, kViewWidth, kViewHeight);
    MapArea(view, shared_.plasma, a, kViewWidth, kViewHeight, kViewWidth);
  }

 private:
  PaletteObject& palette_;
  const Shared& shared_;
  int t_ = 0;
};

// ---------------------------------------------------------------------------------
// Blends: two soft-edged lenses over a dim moving background, on one colour ramp
// so that mixing colour numbers mixes colours. The first lens uses the whole-screen
// blend with a weight map cut from a larger one; the second the rectangle blend,
// moved by its offsets.
class BlendScene : public Scene {
 public:
  BlendScene(PaletteObject& palette, const Shared& shared)
      : palette_(palette),
        dim_(kTextureBytes),
        bright_(kTextureBytes),
        rings_(kTextureBytes),
        background_(kSmallBytes),
        lensA_(kSmallBytes + 2 * kMargin),
        lensB_(kSmallBytes + 2 * kMargin),
        result_(kSmallBytes),
        bigWeights_(kBigWidth * kBigHeight),
        weights_(kSmallBytes),
        smallWeights_(kSmallBytes) {
    for (int i = 0; i < kTextureBytes; ++i) {
      dim_[i] = static_cast<uint8_t>(6 + shared.plasma[i] * 60 / 239);
      bright_[i] = static_cast<uint8_t>(110 + shared.plasma[(i * 7) & 0xFFFF] * 129 / 239);
      rings_[i] = static_cast<uint8_t>(100 + shared.rings[i] * 139 / 255);
    }
    // The depth table falls off as 1 / distance; cut and stretched it becomes a
    // lens: full weight inside, nothing beyond.
    DepthTable(bigWeights_.data(), 0, 0, 0, kBigWidth - 1, kBigHeight - 1, 45, 0, 1.0);
    for (uint8_t& w : bigWeights_) w = static_cast<uint8_t>(std::clamp((w - 72) * 255 / 183, 0, 255));
    DepthTable(smallWeights_.data(), 0, 0, 0, kSmallWidth - 1, kSmallHeight - 1, 30, 0, 1.0);
    for (uint8_t& w : smallWeights_) w = static_cast<uint8_t>(std::clamp((w - 64) * 255 / 191, 0, 255));
  }
  const char* Label() const override { return "BLEND"; }
  const char* Title() const override { return "ALPHA BLENDS"; }
  void Enter(uint8_t* view) override {
    Show(palette_, Ramp({{0, 0, 0, 0.02},
                         {0.28, 0.08, 0.04, 0.3},
                         {0.5, 0.5, 0.1, 0.55},
                         {0.75, 1.0, 0.5, 0.3},
                         {1, 1, 0.97, 0.8}}));
    Frame(view);
  }
  void Frame(uint8_t* view) override {
    ++t_;
    MapArea(background_.data(), dim_, Turned(0.3, 0.9, t_ * 0.5, t_ * 0.25, 320, 200), 320, 200, 320);
    MapArea(lensA_.data() + kMargin, bright_, Turned(-t_ * 0.01, 0.7, 0, t_ * 0.3, 320, 200), 320, 200, 320);
    MapArea(lensB_.data() + kMargin, rings_,
            Turned(t_ * 0.006, 0.8 + 0.3 * std::sin(t_ * 0.02), 64, 64, 320, 200), 320, 200, 320);

    // Lens A: its centre wanders over the screen; the weights are the window of
    // the large map that puts the map's centre there.
    const int ax = 160 + static_cast<int>(120 * std::sin(t_ * 0.017));
    const int ay = 100 + static_cast<int>(70 * std::sin(t_ * 0.023 + 1.0));
    for (int y = 0; y < kSmallHeight; ++y) {
      std::memcpy(weights_.data() + y * kSmallWidth,
                  bigWeights_.data() + (kBigHeight / 2 - ay + y) * kBigWidth + (kBigWidth / 2 - ax),
                  kSmallWidth);
    }
    BlendScreen320(weights_.data(), lensA_.data() + kMargin, background_.data(), result_.data(), 0, 0);

    // Lens B: the rectangle of the weight map that stays on screen, moved by
    // (dx, dy); the image is read at the same screen place through an offset.
    const int dx = static_cast<int>(110 * std::sin(t_ * 0.013 + 2.0));
    const int dy = static_cast<int>(60 * std::cos(t_ * 0.019));
    const uint8_t* lensImage = lensB_.data() + kMargin + dy * kSmallWidth + dx;
    BlendRect320(smallWeights_.data(), lensImage, result_.data(), result_.data(), std::max(0, -dx),
                 std::max(0, -dy), std::min(kSmallWidth - 1, kSmallWidth - 1 - dx),
                 std::min(kSmallHeight - 1, kSmallHeight - 1 - dy), dx, dy);
    Upscale(result_.data(), view);
  }

 private:
  static constexpr int kBigWidth = 640;
  static constexpr int kBigHeight = 400;
  // Room before and after the lens images, so offsets into them stay inside.
  static constexpr int kMargin = kSmallWidth * (kSmallHeight / 2 + 1) + kSmallWidth / 2 + 1;
  PaletteObject& palette_;
  Bytes dim_, bright_, rings_;
  Bytes background_, lensA_, lensB_, result_;
  Bytes bigWeights_, weights_, smallWeights_;
  int t_ = 0;
};

// ---------------------------------------------------------------------------------
// Table feedback: spinning stars drawn into the source with table-mapped lines;
// every frame the table halves the source and lets the accumulator keep 15/16 of
// itself plus half the source, so whatever moves leaves a glowing trail.
class FeedbackScene : public Scene {
 public:
  explicit FeedbackScene(PaletteObject& palette)
      : palette_(palette),
        source_(kSmallBytes),
        accumulator_(kSmallBytes),
        output_(kSmallBytes),
        table_(65536),
        lineTable_(65536) {
    for (int r = 0; r < 256; ++r) {
      for (int j = 0; j < 256; ++j) {
        table_[r * 256 + j] = static_cast<uint8_t>(std::min(kEffectColours - 1, r * 15 / 16 + j / 2));
        // Lines saturate at the top of the effect's colours.
        lineTable_[r * 256 + j] = static_cast<uint8_t>(std::min(j, kEffectColours - 1));
      }
    }
  }
  const char* Label() const override { return "FEEDBACK"; }
  const char* Title() const override { return "TABLE FEEDBACK"; }
  void Enter(uint8_t* view) override {
    Show(palette_, Ramp({{0, 0, 0, 0},
                         {0.25, 0.35, 0.02, 0.02},
                         {0.5, 0.9, 0.3, 0.02},
                         {0.75, 1.0, 0.8, 0.2},
                         {1, 1, 1, 0.9}}));
    std::fill(source_.begin(), source_.end(), 0);
    std::fill(accumulator_.begin(), accumulator_.end(), 0);
    Frame(view);
  }
  void Frame(uint8_t* view) override {
    ++t_;
    Star(160 + 90 * std::sin(t_ * 0.021), 100 + 55 * std::sin(t_ * 0.034), 45 + 15 * std::sin(t_ * 0.05),
         t_ * 0.05, 7, 3);
    Star(160 + 110 * std::cos(t_ * 0.016), 100 + 60 * std::cos(t_ * 0.027 + 1.0), 25, -t_ * 0.08, 5, 2);
    TableFeedback(source_.data(), accumulator_.data(), table_.data(), output_.data());
    Upscale(output_.data(), view);
  }

 private:
  // A star polygon: each of `points` corners joined to the one `skip` further on.
  void Star(double cx, double cy, double radius, double turn, int points, int skip) {
    for (int i = 0; i < points; ++i) {
      const double a1 = turn + i * kTau / points, a2 = turn + ((i + skip) % points) * kTau / points;
      MapLine320(static_cast<int>(cx + radius * std::cos(a1)), static_cast<int>(cy + radius * std::sin(a1)),
                 static_cast<int>(cx + radius * std::cos(a2)), static_cast<int>(cy + radius * std::sin(a2)),
                 239, source_.data(), lineTable_.data());
    }
  }

  PaletteObject& palette_;
  Bytes source_, accumulator_, output_, table_, lineTable_;
  int t_ = 0;
};

// ---------------------------------------------------------------------------------
// Palette scenes: a still picture whose colours the palette object animates. The
// picture uses 48 hues of 5 brightness levels (entry = hue * 5 + level).
PaletteBytes HueLevels() {
  PaletteBytes p{};
  for (int h = 0; h < 48; ++h) {
    for (int level = 0; level < 5; ++level) {
      SetHsv(p, h * 5 + level, h * 7.5, 0.95 - 0.12 * level, 0.3 + 0.175 * level);
    }
  }
  return p;
}

uint8_t HueLevel(int hue, int level) {
  return static_cast<uint8_t>(((hue % 48 + 48) % 48) * 5 + std::clamp(level, 0, 4));
}

class PaletteScene : public Scene {
 public:
  using Picture = uint8_t (*)(const Shared&, int x, int y);
  PaletteScene(PaletteObject& palette, const Shared& shared, Picture picture)
      : palette_(palette), shared_(shared), picture_(picture) {}
  void Enter(uint8_t* view) override {
    Show(palette_, HueLevels());
    for (int y = 0; y < kViewHeight; ++y)
      for (int x = 0; x < kViewWidth; ++x) view[y * kViewWidth + x] = picture_(shared_, x, y);
    t_ = 0;
    Start();
  }
  void Frame(uint8_t*) override {
    ++t_;
    Step();
    ApplyUiColours();  // the palette effects write all 256 entries
  }

 protected:
  virtual void Start() {}
  virtual void Step() = 0;
  PaletteObject& palette_;
  const Shared& shared_;
  Picture picture_;
  int t_ = 0;
};

// Spiral arms of hue with bright rings.
uint8_t SpiralPicture(const Shared& s, int x, int y) {
  const int a = s.angle[y * kViewWidth + x], d = s.depth[y * kViewWidth + x];
  const int ring = (d / 3) % 8;
  return HueLevel(a * 48 / 256 + d / 5, ring < 5 ? ring : 8 - ring);
}

// Soft plasma bands.
uint8_t PlasmaPicture(const Shared&, int x, int y) {
  const double r = std::hypot(x - 320.0, y - 200.0);
  const double f = std::sin(x * 0.021) + std::sin(y * 0.032 + x * 0.011) + std::sin(r * 0.045);
  const int hue = static_cast<int>((f + 3.0) / 6.0 * 96.0);
  const int level = static_cast<int>((std::sin(x * 0.05) * std::sin(y * 0.05) + 1.0) * 2.499);
  return HueLevel(hue, level);
}

// A flower: three turns of hue around the centre, petals of light.
uint8_t FlowerPicture(const Shared& s, int x, int y) {
  const int a = s.angle[y * kViewWidth + x], d = s.depth[y * kViewWidth + x];
  const double petal = std::sin(a * kTau / 256.0 * 6.0);
  return HueLevel(a * 3 * 48 / 256, static_cast<int>(2.0 + 2.49 * petal * std::cos(d * 0.2)));
}

// A polar chequerboard.
uint8_t DartboardPicture(const Shared& s, int x, int y) {
  const int a = s.angle[y * kViewWidth + x], d = s.depth[y * kViewWidth + x];
  return HueLevel(a * 48 / 256, (((a / 16) + (d / 12)) & 1) ? 4 : 1);
}

class HueScene : public PaletteScene {
 public:
  HueScene(PaletteObject& p, const Shared& s) : PaletteScene(p, s, SpiralPicture) {}
  const char* Label() const override { return "HUE"; }
  const char* Title() const override { return "HUE CYCLING"; }

 protected:
  void Step() override {
    palette_.ShiftHueRange(kStep, 0, kEffectColours - 1);
    // Stored hues are wrapped one turn only when shown, so after a full turn the
    // colours start again from their own values, which is the same picture.
    if (t_ * kStep % 360 == 0) {
      palette_.PaletteToRgb();
      palette_.RgbToHsvAll();
    }
  }
  static constexpr int kStep = 3;
};

class SaturationScene : public PaletteScene {
 public:
  SaturationScene(PaletteObject& p, const Shared& s) : PaletteScene(p, s, PlasmaPicture) {}
  const char* Label() const override { return "SATURATE"; }
  const char* Title() const override { return "SATURATION"; }

 protected:
  // Down for 40 frames (to grey), back up for 40.
  void Step() override { palette_.ShiftSaturation(((t_ - 1) / 40) % 2 == 0 ? -0.025 : 0.025); }
};

class BrightnessScene : public PaletteScene {
 public:
  BrightnessScene(PaletteObject& p, const Shared& s) : PaletteScene(p, s, FlowerPicture) {}
  const char* Label() const override { return "BRIGHT"; }
  const char* Title() const override { return "BRIGHTNESS WITH OFFSET"; }

 protected:
  // The stored values stay; only the offset shown swings.
  void Step() override { palette_.ShiftVariationWithOffset(0.0, 0.45 * std::sin(t_ * kTau / 140.0)); }
};

// Hold, fade out one register step per frame (64 steps always end black), hold
// black, then bring the colours back through the palette object's values.
class FadeScene : public PaletteScene {
 public:
  FadeScene(PaletteObject& p, const Shared& s) : PaletteScene(p, s, DartboardPicture) {}
  const char* Label() const override { return "FADES"; }
  const char* Title() const override { return "FADES"; }

 protected:
  void Step() override {
    const int at = (t_ - 1) % kCycle;
    if (at >= kHold && at < kHold + 64) {
      FadeStep();
    } else if (at == kHold + 64 + kBlack) {
      palette_.ShiftVariation(-1.0);  // from black: the stored values minus one
    } else if (at > kHold + 64 + kBlack) {
      palette_.ShiftVariation(1.0 / kFadeIn);
    }
  }
  static constexpr int kHold = 90;
  static constexpr int kBlack = 20;
  static constexpr int kFadeIn = 32;
  static constexpr int kCycle = kHold + 64 + kBlack + 1 + kFadeIn;
};

}  // namespace

void ApplyUiColours() {
  for (const UiEntry& e : kUiPalette) SetDacEntry(e.index, e.red, e.green, e.blue);
}

std::vector<std::unique_ptr<Scene>> MakeScenes(PaletteObject& palette) {
  static const Shared shared;
  std::vector<std::unique_ptr<Scene>> scenes;
  scenes.push_back(std::make_unique<LinesScene>(palette));
  scenes.push_back(std::make_unique<TunnelScene>(palette, shared));
  scenes.push_back(std::make_unique<RotozoomScene>(palette, shared));
  scenes.push_back(std::make_unique<BlendScene>(palette, shared));
  scenes.push_back(std::make_unique<FeedbackScene>(palette));
  scenes.push_back(std::make_unique<HueScene>(palette, shared));
  scenes.push_back(std::make_unique<SaturationScene>(palette, shared));
  scenes.push_back(std::make_unique<BrightnessScene>(palette, shared));
  scenes.push_back(std::make_unique<FadeScene>(palette, shared));
  return scenes;
}

}  // namespace gallery
