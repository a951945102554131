// The frame tick: advanced by the music timer, waited on by the frame loop.
#pragma once
#include <atomic>
#include <cstdint>

// Only FrameTickCallback writes it; readers compare it for equality.
extern std::atomic<uint32_t> FrameTick;

void FrameTickCallback();
// Reads FrameTick once, then waits until it holds a different value.
void WaitForTick();
