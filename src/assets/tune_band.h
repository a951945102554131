// The band's parts, written onto a sheet: chords as pads and arpeggios, melodies,
// and the whole groove of drums, bass and chords.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/tune_instruments.h"
#include "assets/tune_sheet.h"

namespace assets::tune {

struct Chord {
  std::array<const char*, 3> pad;
  const char* bass;  // in octave 2
  std::array<const char*, 6> arp;
};

struct MelodyNote {
  int row;
  const char* note;
};

void Pads(Sheet& s, int row, const Chord& c, int volume, uint8_t ins = kPad);
// Eighth-note arpeggio up and down the chord that sounds at each eighth, from `from`
// for `rows` rows, its volume moving from `volumeFrom` to `volumeTo`.
void Arp(Sheet& s, int from, int rows, const std::function<const Chord&(int row)>& chordAt, int volumeFrom,
         int volumeTo);
void Melody(Sheet& s, const std::vector<MelodyNote>& notes, int volume);

// The band's groove, one bar per 16 rows of the sheet: kick, snare, hats, pulsing
// bass, pads, arpeggio. The chords change every `rowsPerChord` rows; the last bar
// leaves its second half to a snare fill into the next pattern.
void Band(Sheet& s, const std::vector<Chord>& chords, int rowsPerChord, bool sixteenthHats);

}  // namespace assets::tune
