// The VGA: colour table (DAC, ports 3C7h/3C8h/3C9h), input status 1 (3DAh), the
// current video mode and its refresh rate.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/clock.h"

namespace pc {

// 256 entries x (red, green, blue), 6-bit values as the DAC holds them.
const uint8_t* ColourTable();
// A DAC level (0..63) as the 8-bit intensity a picture of the screen uses: the top
// bits repeated into the low ones, so 0 stays 0 and 63 becomes 255.
constexpr uint8_t DacLevel8(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }
// The colour table with every level widened by DacLevel8.
void ColourTableRgb8(uint8_t (&rgb)[256 * 3]);
// Counts every completed entry write: a host presents again when it moved.
uint32_t ColourTableChanges();

uint16_t CurrentMode();  // 0x0003 text, 0x0101 640x480x256
bool GraphicsMode();
double RefreshRateHz();  // of the current mode
// The time from one retrace's start to the next's: retraces start at its multiples.
Nanoseconds RetracePeriod();
// When the next vertical retrace starts or ends, after now.
Nanoseconds NextRetraceEdge(Nanoseconds now);
// How many times 3DAh has been read: Idle wakes on retrace edges only while
// someone watches them.
uint32_t InputStatusReads();
// True while 3DAh holds retrace edges a late reader has not been told yet (the
// edge that is happening right now does not count).
bool RetraceEdgesPending();
// Idle tells the port that the program, having read it, waited from `from` to
// `to`: the edges in between are the ones a late reader is still told of.
void NoteRetraceWait(Nanoseconds from, Nanoseconds to);

// Virtual time only: called on the waiting thread at the start of every vertical
// retrace the clock passes, with the moment it started. Display memory and the
// colour table as they stand then are what the monitor shows for that refresh.
// An empty function removes it.
using RetraceHook = std::function<void(Nanoseconds)>;
void SetRetraceHook(RetraceHook hook);

}  // namespace pc
