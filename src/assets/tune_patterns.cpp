// The tune's patterns: its chords, its themes and what each pattern plays.
#include "assets/tune_patterns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/tune.h"
#include "assets/tune_band.h"
#include "assets/tune_instruments.h"
#include "assets/tune_sheet.h"

namespace assets::tune {

using formats::XmCell;
using formats::XmEffect;
using formats::XmPattern;

namespace {

const Chord kAm = {{"A-3", "C-4", "E-4"}, "A-2", {"A-3", "C-4", "E-4", "A-4", "C-5", "E-5"}};
const Chord kF = {{"A-3", "C-4", "F-4"}, "F-2", {"F-3", "A-3", "C-4", "F-4", "A-4", "C-5"}};
const Chord kDm = {{"A-3", "D-4", "F-4"}, "D-2", {"D-3", "F-3", "A-3", "D-4", "F-4", "A-4"}};
const Chord kE = {{"G#3", "B-3", "E-4"}, "E-2", {"E-3", "G#3", "B-3", "E-4", "G#4", "B-4"}};
const Chord kC = {{"G-3", "C-4", "E-4"}, "C-2", {"G-3", "C-4", "E-4", "G-4", "C-5", "E-5"}};
const Chord kG = {{"G-3", "B-3", "D-4"}, "G-2", {"G-3", "B-3", "D-4", "G-4", "B-4", "D-5"}};

}  // namespace

// Over the black screen the band assembles itself in two bars: pads, a heartbeat kick
// and a soft arpeggio, then hats, a pulsing bass and the backbeat, a snare roll, a
// riser and a reverse crash that all land on the band's first downbeat.
XmPattern Opening() {
  Sheet s(32);
  const std::vector<Chord> chords = {kAm, kF, kDm, kE};
  auto chordAt = [&](int row) -> const Chord& { return chords[static_cast<size_t>(row / 8)]; };
  for (int half = 0; half < 4; ++half) {
    const int r = half * 8;
    const Chord& c = chords[static_cast<size_t>(half)];
    Pads(s, r, c, 16 + half * 6);
    // The bass pulses ever faster: one note, quarters, then eighths.
    const int step = half < 1 ? 8 : half < 2 ? 4 : 2;
    for (int i = 0; i < 8; i += step)
      s.Note(r + i, cBass, Transpose(N(c.bass), i == 6 ? 12 : 0), kBass, 30 + half * 6 + (i % 4 ? -6 : 0));
  }
  // Kick: a heartbeat, then quarters, then a run into the downbeat.
  static constexpr int kKicks[] = {0, 3, 8, 11, 16, 20, 24, 26, 28, 29};
  for (int k : kKicks) s.Note(k, cKick, N("C-4"), kKick, 40 + k / 2 + (k % 4 ? -8 : 0));
  Arp(s, 0, 32, chordAt, 16, 40);
  // Shaker off-beats from the start, sixteenths in the second bar.
  for (int row = 2; row < 16; row += 4) s.Note(row, cShaker, N("C-4"), kShaker, 22 + row / 2);
  for (int row = 16; row < 30; ++row)
    s.Note(row, cShaker, N("C-4"), kShaker, (row % 4 == 2 ? 38 : 26) + (row - 16) / 2);
  // Hats: eighths from the second half of the first bar, sixteenths rising through the second.
  for (int row = 8; row < 16; row += 2) s.Note(row, cHat, N("C-4"), kHat, 20 + (row % 4 ? 0 : 6));
  for (int row = 16; row < 30; ++row)
    s.Note(row, cHat, N("C-4"), kHat, 20 + (row - 16) * 2 + (row % 4 ? 0 : 6));
  // Backbeat, then a roll: eighths, sixteenths, and a breath.
  s.Note(12, cSnare, N("C-4"), kSnare, 24);
  s.Note(20, cSnare, N("C-4"), kSnare, 34);
  s.Note(20, cFx2, N("C-4"), kClap, 30);
  for (int row = 22; row < 26; row += 2) s.Note(row, cSnare, N("C-4"), kSnare, 26 + (row - 22) * 2);
  for (int row = 26; row < 30; ++row) s.Note(row, cSnare, N("C-4"), kSnare, 32 + (row - 26) * 6);
  s.Note(16, cFx, N("C-4"), kRiserShort, 44);
  s.Note(24, cFx2, N("C-4"), kReverseCrash, 40);
  // Rows 30-31: everything holds its breath except the swell, which is cut half a row
  // before the downbeat so that the band lands in a moment of silence.
  for (int ch : {cKick, cSnare, cHat, cShaker, cBass}) s.Fx(30, ch, XmEffect('E'), 0xC0);
  s.Echo(cArp, cArpEcho, 3, 0.45);
  for (int ch : {cFx, cFx2, cPad1, cPad2, cPad3, cArp, cArpEcho}) {
    s.Cell(31, ch) = XmCell{};
    s.Fx(31, ch, XmEffect('E'), 0xC3);
  }
  return s.Take();
}

// The theme in two bars, a chord every half bar; it climbs to the leading tone and
// settles on E, a half step under the first hit's F.
const std::vector<MelodyNote> kThemeShort = {
    {0, "A-4"},  {3, "C-5"},  {4, "E-5"},  {6, "D-5"},   // Am
    {8, "F-5"},  {11, "E-5"}, {12, "C-5"}, {14, "A-4"},  // F
    {16, "D-5"}, {19, "F-5"}, {20, "A-5"}, {22, "G-5"},  // Dm
    {24, "G#5"}, {27, "B-5"}, {28, "E-5"},               // E
};

XmPattern BandEnters() {
  Sheet s(32);
  Band(s, {kAm, kF, kDm, kE}, 8, false);
  Melody(s, kThemeShort, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  return s.Take();
}

// Hits every six rows (a dotted-quarter hemiola against the 4/4 groove), then the
// break: a tape stop, stutters, one last boom and a chord that fades out.
XmPattern RevealAndBreak() {
  Sheet s;
  struct Hit {
    int row;
    const Chord* chord;
    std::array<const char*, 3> stab;
    const char* top;
  };
  const Hit hits[] = {
      {0, &kF, {"A-3", "C-4", "F-4"}, "F-5"},   {6, &kG, {"B-3", "D-4", "G-4"}, "G-5"},
      {12, &kAm, {"C-4", "E-4", "A-4"}, "A-5"}, {18, &kC, {"E-4", "G-4", "C-5"}, "C-6"},
      {24, &kE, {"G#4", "B-4", "E-5"}, "E-6"},
  };
  s.Note(0, cArpEcho, N("C-4"), kCrash, 50);
  s.Note(0, cFx, N("C-4"), kRiserLong, 34);
  for (const Hit& h : hits) {
    const int loud = 40 + h.row / 2;
    s.Note(h.row, cKick, N("C-4"), kKick, 64);
    for (int v = 0; v < 3; ++v) s.Note(h.row, cPad1 + v, N(h.stab[static_cast<size_t>(v)]), kStab, loud);
    s.Note(h.row, cLead, N(h.top), kLead, 36 + h.row / 3);
    // Bass: root, then the octave answering twice inside the six rows.
    s.Note(h.row, cBass, N(h.chord->bass), kBass, 64);
    s.Note(h.row + 3, cBass, Transpose(N(h.chord->bass), 12), kBass, 48);
    s.Note(h.row + 5, cBass, Transpose(N(h.chord->bass), 12), kBass, 40);
    // A rising cascade of the chord's tones, one per row.
    for (int i = 0; i < 6; ++i)
      s.Note(h.row + i, cArp, N(h.chord->arp[static_cast<size_t>(i)]), kPluck, 22 + i * 3 + h.row / 3);
  }
  // Snare build: eighths, then sixteenths, then a 32nd roll into the break.
  for (int row = 2; row < 16; row += 2) s.Note(row, cSnare, N("C-4"), kSnare, 18 + row);
  for (int row = 16; row < 29; ++row)
    s.Note(row, cSnare, N("C-4"), kSnare, 28 + (row - 16) * 2, row >= 26 ? XmEffect('E') : 0,
           row >= 26 ? 0x93 : 0);
  // One row of held breath before the break.
  for (int ch : {cSnare, cBass, cArp}) {
    s.Cell(29, ch) = XmCell{};
    s.Fx(29, ch, XmEffect('E'), 0xC0);
  }
  s.Off(29, cLead);
  for (int row = 0; row < 29; ++row) s.Note(row, cHat, N("C-4"), kHat, row % 2 ? 14 : 26);
  s.Note(22, cArpEcho, N("C-4"), kReverseCrash, 38);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  s.Off(30, cLeadEcho);

  // Sync marks (Wxx, which players of the music otherwise ignore): 1..5 on the hits,
  // 6 on the break, 7 where the song has died away.
  for (int i = 0; i < 5; ++i) s.Fx(hits[i].row, cKick, XmEffect('W'), static_cast<uint8_t>(i + 1));

  // Row 30: the break, and the ending in one bar of 4/4 at twice the row rate (eight
  // rows a beat, so row 62 is the next downbeat, 2.4 s on): the picture blacks out to a
  // tape stop, a dominant chord swells in the dark, and the home chord lands on the
  // last beat and dies away just as row 62 comes.
  s.Note(30, cKick, N("C-4"), kKick, 64);
  s.Note(30, cFx, N("C-4"), kImpact, 64);
  s.Note(30, cArpEcho, N("C-4"), kCrash, 60);  // where the reverse crash has swelled to
  s.Off(30, cHat);
  s.Note(kEndingRow, cSnare, formats::kXmKeyOff, 0, -1, XmEffect('F'), kEndingSpeed);
  Pads(s, 30, kAm, 44);
  s.Note(30, cBass, N("A-2"), kBass, 60);
  s.Note(30, cArp, N("A-2"), kGlitch, 40, XmEffect('E'), 0x92);
  // Tape stop over the beat the screen darkens in: pads and bass slide down ever
  // faster, then stop dead.
  for (int row = 31; row < 38; ++row) {
    const auto speed = static_cast<uint8_t>(8 + (row - 31) * 14);
    for (int ch : {cPad1, cPad2, cPad3, cBass}) s.Fx(row, ch, XmEffect('2'), speed);
  }
  for (int ch : {cPad1, cPad2, cPad3, cBass}) s.Fx(38, ch, XmEffect('E'), 0xC0);
  // The lead sticks on its note and stutters faster and faster.
  s.Note(30, cLead, N("A-5"), kLead, 44, XmEffect('E'), 0x92);
  for (int row = 31; row < 37; ++row) {
    s.Fx(row, cLead, XmEffect('E'), row < 34 ? 0x92 : 0x91);
    s.Volume(row, cLead, 44 - (row - 30) * 5);
  }
  s.Fx(37, cLead, XmEffect('E'), 0xC0);
  // Skipping-buffer blips and a snare stutter.
  const struct {
    int row;
    const char* note;
  } blips[] = {{32, "E-3"}, {34, "C-4"}, {35, "G-2"}};
  for (const auto& b : blips) s.Note(b.row, cArp, N(b.note), kGlitch, 34, XmEffect('E'), 0x91);
  s.Fx(37, cArp, XmEffect('E'), 0xC0);
  s.Note(33, cSnare, N("C-4"), kSnare, 36, XmEffect('E'), 0x91);
  s.Fx(35, cSnare, XmEffect('E'), 0xC0);

  // Beats 2 and 3: in the dark, the dominant chord swells under a reverse crash that
  // peaks on beat 4; the arpeggio steps down through it.
  Pads(s, 38, kE, 30);
  s.Note(38, cBass, N("E-2"), kBass, 34);
  s.Note(38, cFx2, N("C-4"), kReverseCrash, 40);
  const struct {
    int row;
    const char* note;
    int volume;
  } steps[] = {{40, "B-4", 30}, {43, "G#4", 28}, {46, "E-4", 28}, {49, "B-3", 26}, {52, "G#4", 24}};
  for (const auto& t : steps) s.Note(t.row, cArp, N(t.note), kPluck, t.volume);
  s.Note(46, cLead, N("B-4"), kLead, 24);
  s.Note(50, cLead, N("G#4"), kLead, 28);

  // Beat 4: home. A low boom, the tonic chord as a stab with its top in the lead, and
  // everything fades to nothing by row 61.
  s.Note(54, cKick, N("C-4"), kKick, 60);
  s.Note(54, cFx, N("C-4"), kImpact, 44);
  s.Note(54, cArpEcho, N("C-4"), kCrash, 34);
  Pads(s, 54, kAm, 44, kStab);
  s.Note(54, cBass, N("A-2"), kBass, 52);
  s.Note(54, cLead, N("A-4"), kLead, 34);
  s.Note(54, cArp, N("E-5"), kPluck, 34);
  for (int row = 55; row < 61; ++row)
    for (int ch = 0; ch < kTuneChannels; ++ch)
      if (ch != cSnare && ch != cHat && ch != cShaker) s.Fx(row, ch, XmEffect('A'), 0x04);
  for (int ch = 0; ch < kTuneChannels; ++ch) s.Fx(61, ch, XmEffect('E'), 0xC0);
  s.Fx(30, cKick, XmEffect('W'), 6);
  s.Fx(62, cKick, XmEffect('W'), 7);
  return s.Take();
}

const std::vector<MelodyNote> kThemeA2 = {
    {0, "A-4"},  {6, "C-5"},  {8, "E-5"},  {12, "D-5"}, {14, "C-5"},  // Am
    {16, "F-5"}, {22, "E-5"}, {24, "C-5"}, {28, "A-4"}, {30, "C-5"},  // F
    {32, "D-5"}, {38, "F-5"}, {40, "A-5"}, {44, "G-5"}, {46, "F-5"},  // Dm
    {48, "E-5"}, {54, "B-4"}, {56, "E-5"}, {60, "G#5"},               // E
};

const std::vector<MelodyNote> kThemeB = {
    {0, "E-5"},  {6, "G-5"},  {8, "C-6"},  {12, "B-5"}, {14, "G-5"},  // C
    {16, "D-5"}, {22, "G-5"}, {24, "B-5"}, {28, "A-5"}, {30, "G-5"},  // G
    {32, "A-5"}, {38, "G-5"}, {40, "F-5"}, {44, "E-5"}, {46, "C-5"},  // F
    {48, "B-4"}, {56, "D-5"}, {60, "E-5"}, {63, "==="},               // E
};

XmPattern GrooveA() {
  Sheet s;
  Band(s, {kAm, kF, kDm, kE}, 16, false);
  Melody(s, kThemeA2, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  s.Fx(0, cKick, XmEffect('F'), kTuneSpeed);  // back to the song's row rate after the ending
  return s.Take();
}

XmPattern GrooveB() {
  Sheet s;
  Band(s, {kC, kG, kF, kE}, 16, true);
  Melody(s, kThemeB, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  return s.Take();
}

}  // namespace assets::tune
