/*
 * Writes the band's parts onto a Sheet as notes on fixed channels (cKick, cPad1 and so on). Band
 * builds a whole groove: drums, shaker, clap and bass per 16-row bar, then Pads at each chord
 * change and Arp across the sheet. A lambda maps a row to its chord, and Arp takes it as its
 * chordAt. Echo copies arpeggio notes to the echo channel, so it runs only after Arp has written
 * them.
 */
#include "assets/tune_band.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace assets::tune {

void Pads(Sheet& s, int row, const Chord& c, int volume, uint8_t ins) {
  for (int v = 0; v < 3; ++v) s.Note(row, cPad1 + v, N(c.pad[static_cast<size_t>(v)]), ins, volume);
}

void Arp(Sheet& s, int from, int rows, const std::function<const Chord&(int row)>& chordAt, int volumeFrom,
         int volumeTo) {
  // The index goes up to the fifth chord tone and back down over eight steps, so arp[5] is never
  // played.
  static constexpr int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  // One note every two rows: 32 rows give i = 0..15.
  for (int i = 0; i * 2 < rows; ++i) {
    const int row = from + i * 2;
    // The volume moves linearly by row, and std::max keeps rows = 1 from dividing by zero. Example
    // from Opening (16 to 40 over 32 rows): i = 15 gives 16 + 24 * 30 / 31 = 16 + 23 = 39. Each
    // odd step is then 6 quieter.
    const int v = volumeFrom + (volumeTo - volumeFrom) * i * 2 / std::max(1, rows - 1);
    s.Note(row, cArp, N(chordAt(row).arp[static_cast<size_t>(kOrder[i % 8])]), kPluck, i % 2 ? v - 6 : v);
  }
}

void Melody(Sheet& s, const std::vector<MelodyNote>& notes, int volume) {
  for (const MelodyNote& m : notes) s.Note(m.row, cLead, N(m.note), kLead, volume);
}

void Band(Sheet& s, const std::vector<Chord>& chords, int rowsPerChord, bool sixteenthHats) {
  // Rows not filling a whole bar are ignored; the last bar gets the lighter pattern and the fill.
  const int bars = s.Rows() / 16, last = bars - 1;
  // chords must hold an entry for every rowsPerChord rows of the sheet, or the index runs past the
  // end.
  auto chordAt = [&](int row) -> const Chord& { return chords[static_cast<size_t>(row / rowsPerChord)]; };
  s.Note(0, cFx, N("C-4"), kCrash, 48);
  for (int bar = 0; bar < bars; ++bar) {
    const int r = bar * 16;
    s.Note(r, cKick, N("C-4"), kKick, 64);
    s.Note(r + 8, cKick, N("C-4"), kKick, 58);
    // The last bar drops its offbeat kick and second snare, leaving rows 8 to 15 to the fill.
    if (bar != last) s.Note(r + 10, cKick, N("C-4"), kKick, 40);
    s.Note(r + 4, cSnare, N("C-4"), kSnare, 56);
    if (bar != last) s.Note(r + 12, cSnare, N("C-4"), kSnare, 56);
    for (int i = 0; i < 16; i += sixteenthHats ? 1 : 2) {
      if (bar == last && i >= 8) break;
      // The open hat falls on row 14 of even bars only; accents are 44 on the off-beat eighths and
      // open hats, 32 on beats, 24 on odd sixteenths.
      const bool open = i == 14 && bar % 2 == 0;
      const int v = open ? 44 : (i % 4 == 2 ? 44 : (i % 2 ? 24 : 32));
      s.Note(r + i, cHat, N("C-4"), open ? kOpenHat : kHat, v);
    }
    // Shaker on the sixteenths between the hats, accented on the off-beats.
    for (int i = 0; i < 16; ++i) {
      if (bar == last && i >= 8) break;
      s.Note(r + i, cShaker, N("C-4"), kShaker, i % 4 == 2 ? 40 : (i % 2 ? 30 : 20));
    }
    s.Note(r + 4, cFx2, N("C-4"), kClap, 36);
    if (bar != last) s.Note(r + 12, cFx2, N("C-4"), kClap, 36);
    // Bass: root, root, octave, root | root, octave, root, fifth — in eighths.
    static constexpr int kBassSteps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    static constexpr int kBassVol[8] = {64, 44, 54, 44, 60, 50, 44, 52};
    for (int i = 0; i < 8; ++i)
      s.Note(r + i * 2, cBass, Transpose(N(chordAt(r + i * 2).bass), kBassSteps[i]), kBass, kBassVol[i]);
  }
  // Pads are struck only where a chord starts: every 8 or 16 rows.
  for (int row = 0; row < s.Rows(); row += rowsPerChord) Pads(s, row, chordAt(row), 30);
  Arp(s, 0, s.Rows(), chordAt, 30, 30);
  // Fill into the next pattern: snare sixteenths, rising.
  const int fill = s.Rows() - 8;
  for (int i = 0; i < 8; ++i) s.Note(fill + i, cSnare, N("C-4"), kSnare, 26 + i * 5);
  s.Note(fill, cKick, N("C-4"), kKick, 60);
  // Runs last, so every arpeggio note written above is echoed 3 rows later at 45% volume.
  s.Echo(cArp, cArpEcho, 3, 0.45);
}

}  // namespace assets::tune
