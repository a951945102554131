// How long a recording may run. The intro ends only when its music reaches a place
// of the song; a module that never gets there would make it run, and the file grow,
// for ever.
#pragma once
#include <cstdint>

namespace record {

// Seconds after which an intro that has not ended never will: twice the time the
// module takes to play once through to where it starts again, and half a minute
// for the closing streaks. 0 when the file cannot be read as a module (the intro
// then fails on it by itself).
double IntroTimeLimit(const char* moduleFile);

// Frames (retraces at 60000/1001 Hz) in that many seconds, rounded up.
int64_t FramesIn(double seconds);

}  // namespace record
