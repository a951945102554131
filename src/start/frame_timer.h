// Between vunt::Start and the seek machinery: the start's frame timer and frame count,
// reached through functions the start hands over, so that a program seeking
// without vunt::Start (the recorder) does not link the start itself.
#pragma once
#include <cstdint>

namespace vunt {

struct FrameTimerControl {
  // Stops the frame timer (if it runs) and starts it again from now, so that its
  // periods fall at the same moments after every start of a seekable part.
  void (*restart)() = nullptr;
  // vunt::NextFrame's count, kept and put back around a re-run.
  uint32_t (*frame)() = nullptr;
  void (*setFrame)(uint32_t frame) = nullptr;
};
void SetFrameTimerControl(const FrameTimerControl& control);

}  // namespace vunt
