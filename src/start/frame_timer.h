// Between the start and the seek machinery: vunt::Start's frame timer and frame count.
#pragma once
#include <cstdint>

namespace vunt {

// Stops vunt::Start's frame timer (if it runs) and starts it again from now, so that
// its periods fall at the same moments after every start of a seekable part.
void RestartFrameTimer();
// vunt::NextFrame's count, kept and put back around a re-run.
uint32_t FrameNumberNow();
void SetFrameNumber(uint32_t frame);

}  // namespace vunt
