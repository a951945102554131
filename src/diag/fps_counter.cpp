#include "diag/fps_counter.h"

#include <cmath>

#include "pc/clock.h"
#include "pc/interrupts.h"

namespace {

// Milliseconds since power-on, wrapping like the 32-bit counter it is.
uint32_t Milliseconds() { return static_cast<uint32_t>(pc::Now() / 1000000); }

// The average as a whole number of frames per second, cut toward zero. With no
// time elapsed there is no finite rate: report 0 rather than divide by zero. The
// result is 64-bit so that many frames in one millisecond cannot overflow it.
int64_t AverageRate(uint32_t frames, uint32_t startTime, uint32_t stopTime) {
  const auto elapsed = static_cast<int32_t>(stopTime - startTime);
  const uint32_t scaled = frames * 1000u;  // wraps above 4294967 frames, as counted
  if (elapsed == 0) return 0;
  return static_cast<int64_t>(std::trunc(static_cast<double>(scaled) / elapsed));
}

}  // namespace

void FpsCounter::StartTiming() {
  Frames = 0;
  StartTime = Milliseconds();
  Running = 1;
}

void FpsCounter::StopTiming() {
  StopTime = Milliseconds();
  Running = 0;
}

void FpsCounter::PrintFrameCount(std::ostream& out) const { out << "FPSCNT=" << Frames << "\n"; }

void FpsCounter::PrintAverageFps(std::ostream& out) {
  if (Running == 1) StopTiming();
  const int64_t rate = AverageRate(Frames, StartTime, StopTime);
  pc::Registers r;
  r.ax = 0x0003;  // 80 x 25 colour text mode
  pc::Interrupt(0x10, r);
  out << "Average Frames Per Second=" << rate << "\n";
}
