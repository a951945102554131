/// @file
/// @brief The frame tick: advanced by the music timer, waited on by the frame loop.
#pragma once
#include <atomic>
#include <cstdint>

/// Only FrameTickCallback writes it; readers compare it for equality.
extern std::atomic<uint32_t> FrameTick;

/// Adds 1 to FrameTick; the timer calls it once per frame period (vunt::Start's
/// frame timer, or the music's timer in the intro).
void FrameTickCallback();
/// Reads FrameTick once, then waits until it holds a different value, sleeping in
/// pc::Idle meanwhile. With no timer calling FrameTickCallback it waits for ever
/// (until the program is ended).
void WaitForTick();
