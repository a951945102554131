// Writing the tune's patterns the way a tracker shows them: notes by name, and a
// sheet of cells by row and channel that places each note at its instrument's
// level in the mix and its channel's place in the stereo field.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "assets/formats/xm.h"
#include "assets/tune.h"

namespace assets::tune {

enum Channel : int {
  cKick,
  cSnare,
  cHat,
  cFx,
  cBass,
  cPad1,
  cPad2,
  cPad3,
  cArp,
  cArpEcho,
  cLead,
  cLeadEcho,
  cShaker,
  cFx2,
};

// "C-4", "G#5", "===" (key off).
uint8_t N(std::string_view name);
inline uint8_t Transpose(uint8_t note, int semitones) { return static_cast<uint8_t>(note + semitones); }

// One pattern.
class Sheet {
 public:
  explicit Sheet(uint16_t rows = 64) : p_(formats::XmPattern::Empty(rows, kTuneChannels)) {}

  formats::XmCell& Cell(int row, int ch) { return p_.At(row, ch, kTuneChannels); }
  int Rows() const { return p_.rows; }

  // A note at the volume the part asks for, scaled by its instrument's place in the mix.
  void Note(int row, int ch, uint8_t note, uint8_t ins, int volume = -1, uint8_t fx = 0, uint8_t param = 0);
  void Off(int row, int ch) { Note(row, ch, formats::kXmKeyOff, 0); }
  void Fx(int row, int ch, uint8_t fx, uint8_t param);
  void Volume(int row, int ch, int volume);
  // Copies channel `from` into `to` `delay` rows later at a fraction of the volume:
  // a tracker echo.
  void Echo(int from, int to, int delay, double gain);
  formats::XmPattern Take() { return std::move(p_); }

 private:
  // A note with the volume column as given (-1: none, the sample's own volume).
  void Place(int row, int ch, uint8_t note, uint8_t ins, int volume, uint8_t fx = 0, uint8_t param = 0);

  formats::XmPattern p_;
};

}  // namespace assets::tune
