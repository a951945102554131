#include "assets/tune_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "assets/tune_instruments.h"

namespace assets::tune {

using formats::XmCell;
using formats::XmEffect;
using formats::XmVolume;

namespace {

// Panning given with every note on channels whose instrument would otherwise sit in
// the middle (a note with an instrument resets panning to the sample's).
// The pads spread wide, the arpeggio and its echo on opposite sides, the lead left of
// centre with its echo to the right; drums, bass and effects keep their samples' places.
constexpr std::array<int, kTuneChannels> kChannelPan = {-1,  -1, -1,  -1, -1,  16, 180,
                                                        240, 40, 216, 72, 208, -1, -1};

// Each instrument's level in the mix, by instrument number: the parts write volumes
// as phrasing (accents, crescendos), the mix sets how loud each instrument sits. The
// low end is kept lean so that the drums' top and the chords come through.
constexpr std::array<double, kClap + 1> kMix = [] {
  std::array<double, kClap + 1> m{};
  m.fill(1.15);
  m[kKick] = 0.8;
  m[kBass] = 0.66;
  m[kHat] = 1.6;
  m[kOpenHat] = 1.4;
  m[kShaker] = 1.6;
  m[kSnare] = 1.25;
  m[kImpact] = 0.85;
  return m;
}();

}  // namespace

uint8_t N(std::string_view name) {
  if (name == "===") return formats::kXmKeyOff;
  static constexpr std::string_view kLetters = "C-D-EF-G-A-B";
  const size_t base = kLetters.find(name[0]);
  if (name.size() != 3 || base == std::string_view::npos) throw std::logic_error("bad note name");
  const int semitone = static_cast<int>(base) + (name[1] == '#' ? 1 : 0);
  return formats::XmNote(name[2] - '0', semitone);
}

void Sheet::Note(int row, int ch, uint8_t note, uint8_t ins, int volume, uint8_t fx, uint8_t param) {
  const double level = ins < kMix.size() ? kMix[ins] : 1.0;
  Place(row, ch, note, ins, volume >= 0 ? static_cast<int>(std::lround(volume * level)) : -1, fx, param);
}

void Sheet::Fx(int row, int ch, uint8_t fx, uint8_t param) {
  if (row < 0 || row >= Rows()) return;
  Cell(row, ch).effect = fx;
  Cell(row, ch).param = param;
}

void Sheet::Volume(int row, int ch, int volume) {
  if (row < 0 || row >= Rows()) return;
  Cell(row, ch).volume = XmVolume(std::clamp(volume, 0, 64));
}

void Sheet::Echo(int from, int to, int delay, double gain) {
  for (int row = Rows() - 1 - delay; row >= 0; --row) {
    const XmCell c = Cell(row, from);
    if (!c.note) continue;
    const int v = c.volume ? c.volume - 0x10 : 40;
    Place(row + delay, to, c.note, c.instrument, static_cast<int>(v * gain));
  }
}

void Sheet::Place(int row, int ch, uint8_t note, uint8_t ins, int volume, uint8_t fx, uint8_t param) {
  if (row < 0 || row >= Rows()) return;
  XmCell& c = Cell(row, ch);
  c.note = note;
  c.instrument = note == formats::kXmKeyOff ? 0 : ins;
  c.volume = volume >= 0 ? XmVolume(std::clamp(volume, 0, 64)) : 0;
  c.effect = fx;
  c.param = param;
  if (!fx && kChannelPan[static_cast<size_t>(ch)] >= 0 && note != formats::kXmKeyOff) {
    c.effect = XmEffect('8');
    c.param = static_cast<uint8_t>(kChannelPan[static_cast<size_t>(ch)]);
  }
}

}  // namespace assets::tune
