#include "tick/frame_tick.h"

#include "pc/host.h"

std::atomic<uint32_t> FrameTick{0};

void FrameTickCallback() { FrameTick.fetch_add(1, std::memory_order_relaxed); }

void WaitForTick() {
  const uint32_t start = FrameTick.load();
  // The wait sleeps in Idle until the next timer period instead of spinning.
  while (FrameTick.load() == start) pc::Idle();
}
