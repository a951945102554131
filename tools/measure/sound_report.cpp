#include "measure/sound_report.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

namespace assets {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLowEdge = 600, kHighEdge = 2500;

double Db(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * kPi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Power per bin (0 .. size/2) of one windowed block, left and right summed, or of
// the mid or side signal alone.
enum class Mix { kBoth, kMid, kSide };
std::vector<double> PowerSpectrum(const StereoPcm& pcm, size_t start, size_t size, Mix mix,
                                  size_t end = SIZE_MAX) {
  end = std::min(end, pcm.Frames());
  std::vector<double> power(size / 2 + 1, 0.0);
  std::vector<std::complex<double>> a(size);
  const int passes = mix == Mix::kBoth ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < size; ++i) {
      const size_t f = start + i;
      double v = 0;
      if (f < end) {  // zero past the end of the span
        const double l = pcm.samples[2 * f], r = pcm.samples[2 * f + 1];
        v = mix == Mix::kMid ? (l + r) / 2 : mix == Mix::kSide ? (l - r) / 2 : (pass ? r : l);
      }
      const double hann = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(size));
      a[i] = v * hann;
    }
    Fft(a);
    for (size_t k = 0; k <= size / 2; ++k) power[k] += std::norm(a[k]);
  }
  return power;
}

struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two-stage K weighting of broadcast loudness meters (a high shelf of about
// +4 dB above 1.7 kHz, then a high-pass at 38 Hz), designed for 44100 Hz.
std::pair<Biquad, Biquad> KWeighting() {
  const double shelfK = std::tan(kPi * 1681.974450955533 / kRate), q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1 + shelfK / q + shelfK * shelfK;
  Biquad shelf{(vh + vb * shelfK / q + shelfK * shelfK) / a0, 2 * (shelfK * shelfK - vh) / a0,
               (vh - vb * shelfK / q + shelfK * shelfK) / a0, 2 * (shelfK * shelfK - 1) / a0,
               (1 - shelfK / q + shelfK * shelfK) / a0};
  const double hk = std::tan(kPi * 38.13547087602444 / kRate), hq = 0.5003270373238773;
  const double h0 = 1 + hk / hq + hk * hk;
  Biquad high{1, -2, 1, 2 * (hk * hk - 1) / h0, (1 - hk / hq + hk * hk) / h0};
  return {shelf, high};
}

}  // namespace

std::vector<size_t> FindClicks(const StereoPcm& pcm, size_t from, size_t to) {
  // Roughness = second difference. A click is a frame whose roughness stands more
  // than kRatio times above the RMS roughness of both its neighbourhoods (a gap of
  // kGap frames on each side, so the click's own ringing does not hide it) and above
  // an absolute floor, so that rounding noise in near-silence does not count.
  constexpr size_t kWindow = 96, kGap = 3;
  constexpr double kRatio = 8.0, kFloor = 0.01;
  std::vector<size_t> clicks;
  to = std::min(to, pcm.Frames());
  if (to < from + 2 * kWindow + 3) return clicks;
  for (int ch = 0; ch < 2; ++ch) {
    const size_t n = to - from;
    std::vector<double> d(n, 0.0), sum(n + 1, 0.0);
    for (size_t i = 2; i < n; ++i) {
      const size_t f = from + i;
      d[i] = pcm.samples[2 * f + ch] - 2.0 * pcm.samples[2 * (f - 1) + ch] + pcm.samples[2 * (f - 2) + ch];
    }
    for (size_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + d[i] * d[i];
    auto rms = [&](size_t a, size_t b) { return std::sqrt((sum[b] - sum[a]) / static_cast<double>(b - a)); };
    for (size_t i = kWindow + 2; i + kWindow < n; ++i) {
      const double v = std::abs(d[i]);
      if (v < kFloor) continue;
      const double around = std::max(rms(i - kWindow, i - kGap), rms(i + kGap + 1, i + kWindow + 1));
      if (v > kRatio * around) {
        clicks.push_back(from + i);
        i += kWindow;  // one click, not its neighbours
      }
    }
  }
  std::sort(clicks.begin(), clicks.end());
  // The same click seen in both channels counts once.
  std::vector<size_t> unique;
  for (size_t c : clicks)
    if (unique.empty() || c > unique.back() + kWindow) unique.push_back(c);
  return unique;
}

SoundFigures Measure(const StereoPcm& pcm, size_t from, size_t to) {
  SoundFigures s;
  to = std::min(to, pcm.Frames());
  if (to <= from) return s;
  double ll = 0, rr = 0, lr = 0, peak = 0;
  auto [shelfL, highL] = KWeighting();
  auto [shelfR, highR] = KWeighting();
  double kl = 0, kr = 0;
  // The filters settle on up to 100 ms before the span, which are not counted.
  for (size_t f = from > 4410 ? from - 4410 : 0; f < to; ++f) {
    const double l = pcm.samples[2 * f], r = pcm.samples[2 * f + 1];
    const double wl = highL.Run(shelfL.Run(l)), wr = highR.Run(shelfR.Run(r));
    if (f < from) continue;
    ll += l * l, rr += r * r, lr += l * r;
    kl += wl * wl, kr += wr * wr;
    peak = std::max({peak, std::abs(l), std::abs(r)});
  }
  const double n = static_cast<double>(to - from);
  s.correlation = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0;
  s.rmsDb = Db(std::sqrt((ll + rr) / (2 * n)));
  s.loudness = kl + kr > 0 ? -0.691 + 10 * std::log10((kl + kr) / n) : -200;
  s.peakDb = Db(peak);

  constexpr size_t kFft = 2048, kHop = 1024;
  double bands[3] = {};
  for (size_t start = from; start + kFft / 2 < to; start += kHop) {
    const std::vector<double> p = PowerSpectrum(pcm, start, kFft, Mix::kBoth, to);
    for (size_t k = 1; k < p.size(); ++k) {
      const double hz = static_cast<double>(k) * kRate / kFft;
      bands[hz < kLowEdge ? 0 : hz < kHighEdge ? 1 : 2] += p[k];
    }
  }
  const double total = bands[0] + bands[1] + bands[2];
  if (total > 0) s.low = bands[0] / total, s.mid = bands[1] / total, s.high = bands[2] / total;
  s.clicks = FindClicks(pcm, from, to);
  return s;
}

TuneReport ReportTune(const std::vector<uint8_t>& module) {
  TuneReport report;
  std::ostringstream log;
  openmpt::module mod(module, log);
  report.log = log.str();
  mod.set_repeat_count(0);
  mod.ctl_set_integer("dither", 0);
  // Render in short blocks and note where each order and each bar begins, as heard.
  constexpr size_t kBlock = 16;
  std::vector<float> buffer(2 * kBlock);
  int lastOrder = -1, lastBar = -1;
  for (;;) {
    const int order = mod.get_current_order(), bar = mod.get_current_row() / 16;
    const size_t now = report.pcm.Frames();
    if (order < lastOrder) break;  // back at the restart position: one pass is done
    if (order != lastOrder) {
      if (!report.orders.empty()) report.orders.back().to = now;
      report.orders.push_back({"order " + std::to_string(order), now, now, {}});
    }
    if (order != lastOrder || bar != lastBar) {
      if (!report.bars.empty()) report.bars.back().to = now;
      report.bars.push_back(
          {"order " + std::to_string(order) + " bar " + std::to_string(bar + 1), now, now, {}});
    }
    lastOrder = order, lastBar = bar;
    const size_t got = mod.read_interleaved_stereo(kRate, kBlock, buffer.data());
    if (got == 0) break;
    report.pcm.samples.insert(report.pcm.samples.end(), buffer.begin(),
                              buffer.begin() + static_cast<long>(2 * got));
  }
  const size_t end = report.pcm.Frames();
  if (!report.orders.empty()) report.orders.back().to = end;
  if (!report.bars.empty()) report.bars.back().to = end;
  for (auto* list : {&report.orders, &report.bars})
    for (TuneSection& s : *list) s.figures = Measure(report.pcm, s.from, s.to);
  report.whole = Measure(report.pcm, 0, end);
  return report;
}

Image Spectrogram(const StereoPcm& pcm, const std::vector<TuneSection>& orders) {
  constexpr int kSpectrumHeight = 400, kGap = 4, kStripHeight = 40;
  constexpr size_t kFft = 4096;
  constexpr double kBottomHz = 30, kTopHz = 20000;
  Image img;
  const size_t frames = pcm.Frames();
  img.width = static_cast<int>(std::clamp<size_t>(frames / 1024, 1, 1600));
  img.height = kSpectrumHeight + kGap + kStripHeight;
  img.rgb.assign(static_cast<size_t>(img.width) * img.height * 3, 0);
  auto put = [&img](int x, int y, double r, double g, double b) {
    uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
    p[0] = static_cast<uint8_t>(std::clamp(r, 0.0, 1.0) * 255);
    p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 1.0) * 255);
    p[2] = static_cast<uint8_t>(std::clamp(b, 0.0, 1.0) * 255);
  };
  // Full-scale sine through a Hann window of kFft points: power (kFft / 4)^2 per channel.
  const double reference = 2.0 * (kFft / 4.0) * (kFft / 4.0);
  for (int x = 0; x < img.width; ++x) {
    const size_t centre = static_cast<size_t>(x) * frames / static_cast<size_t>(img.width);
    const size_t start = centre > kFft / 2 ? centre - kFft / 2 : 0;
    const std::vector<double> p = PowerSpectrum(pcm, start, kFft, Mix::kBoth);
    for (int y = 0; y < kSpectrumHeight; ++y) {
      const double up = static_cast<double>(kSpectrumHeight - 1 - y);
      const double lo = kBottomHz * std::pow(kTopHz / kBottomHz, (up - 0.5) / kSpectrumHeight);
      const double hi = kBottomHz * std::pow(kTopHz / kBottomHz, (up + 0.5) / kSpectrumHeight);
      size_t a = static_cast<size_t>(lo * kFft / kRate), b = static_cast<size_t>(hi * kFft / kRate);
      b = std::max(b, a);
      double sum = 0;
      for (size_t k = a; k <= b && k < p.size(); ++k) sum += p[k];
      const double db = 10 * std::log10(sum / static_cast<double>(b - a + 1) / reference + 1e-20);
      // -85 dB black, through blue, red and yellow to white at -25 dB.
      const double v = std::clamp((db + 85) / 60, 0.0, 1.0);
      put(x, y, 3 * v - 1.0, 3 * v - 2.0, v < 1.0 / 3 ? 3 * v : 2 - 3 * v);
    }
    // Stereo width: side against mid level over the same block, -30 dB (mono) to 0.
    const std::vector<double> mid = PowerSpectrum(pcm, start, kFft, Mix::kMid);
    const std::vector<double> side = PowerSpectrum(pcm, start, kFft, Mix::kSide);
    double m = 0, s = 0;
    for (size_t k = 1; k < mid.size(); ++k) m += mid[k], s += side[k];
    const double width = m > 0 ? std::clamp((10 * std::log10(s / m + 1e-9) + 30) / 30, 0.0, 1.0) : 0;
    for (int y = 0; y < kStripHeight; ++y) {
      const bool filled = (kStripHeight - y) <= width * kStripHeight;
      put(x, kSpectrumHeight + kGap + y, 0, filled ? 0.8 : 0.1, filled ? 0.4 : 0.1);
    }
  }
  // Guides at the edges of the three energy bands, and a tick where each order begins.
  for (double hz : {kLowEdge, kHighEdge}) {
    const int y = kSpectrumHeight - 1 -
                  static_cast<int>(
                      std::lround(std::log(hz / kBottomHz) / std::log(kTopHz / kBottomHz) * kSpectrumHeight));
    for (int x = 0; x < img.width; x += 4) put(x, y, 0.6, 0.6, 0.6);
  }
  for (const TuneSection& o : orders) {
    const int x = static_cast<int>(o.from * static_cast<size_t>(img.width) / std::max<size_t>(frames, 1));
    for (int y = 0; y < img.height; y += (y < 12 ? 1 : 6)) put(std::min(x, img.width - 1), y, 1, 1, 1);
  }
  return img;
}

}  // namespace assets
