// The intro's music, composed and synthesised in code.
//
// Song layout (the intro's picture follows it): order 0 is a two-bar build over the
// black screen, order 1 brings in the band for two bars, order 2 hits on rows 0, 6,
// 12, 18 and 24, breaks into a glitch on row 30 and from there plays a one-bar ending
// at twice the row rate that has died away by row 62; orders 3 and 4 are the groove
// the song loops on (restart position 3).
#pragma once
#include "assets/formats/xm.h"

namespace assets {

inline constexpr uint16_t kTuneChannels = 14;
inline constexpr uint16_t kTuneSpeed = 6;  // ticks per row
// BPM 98: 0.153 s per row, and a whole number of samples per tick (1125) at 44100 Hz,
// so that the rendered timing does not drift from the song's.
inline constexpr uint16_t kTuneTempo = 98;
inline constexpr uint16_t kTuneRestart = 3;
// Ticks per row from row 30 of order 2 until order 3 sets kTuneSpeed again: the
// ending after the break takes 32 rows of 3 ticks, 2.4 s.
inline constexpr uint16_t kEndingSpeed = 3;
inline constexpr int kEndingRow = 30;

formats::XmModule ComposeTune();

}  // namespace assets
