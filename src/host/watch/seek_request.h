// The watcher's seek requests (arrow keys, Home, ',' and the page's controls), kept
// here until the program's seek machinery (vunt::RunSeekable) takes them at its
// next wait. Positions are seconds from the start of the graphics part.
#pragma once
#include <optional>

namespace host::watch {

struct SeekRequest {
  enum Kind { kBy, kTo, kStepBack } kind = kTo;
  double seconds = 0;  // kBy: how far (negative: back); kTo: where
  // kStepBack asked for during a seek's re-run, when the clock is the re-run's: the
  // pause comes when the step is taken (otherwise it came with the key).
  bool pauseWhenTaken = false;
};

// Whether the running program can be sought in, and how long it runs (below 0:
// not known). Set by the seek machinery while the program's seekable part runs.
void SetSeekable(bool on, double lengthSeconds = -1);
bool Seekable();
double ProgramLength();

// A newer request replaces one not yet taken. False (and nothing kept) when the
// program offers no seeking.
bool RequestSeek(const SeekRequest& request);
std::optional<SeekRequest> TakeSeekRequest();

// "12.3 s / 29.1 s", or "12.3 s" while the length is not known.
const char* PositionText(double seconds, char* text, int size);

}  // namespace host::watch
