/// @file
/// @brief Counts the frames an effect draws between a start and a stop on a millisecond
/// clock and reports the count or the average rate on the console.
#pragma once
#include <cstdint>
#include <iostream>

/// A frame counter with a start and a stop time in milliseconds.
class FpsCounter {
 public:
  /// Not running, no frames, both times 0.
  FpsCounter() = default;

  /// Frames = 0, StartTime = now, Running = 1.
  void StartTiming();
  /// One increment: cheap enough for every frame of a drawing loop.
  void CountFrame() { ++Frames; }
  /// StopTime = now, Running = 0.
  void StopTiming();

  /// Writes "FPSCNT=<Frames>\n"; may be called at any time.
  void PrintFrameCount(std::ostream& out = std::cout) const;
  /// Stops a running counter, switches the display to 80 x 25 text mode and writes
  /// "Average Frames Per Second=<rate>\n", the rate cut toward zero (frames per
  /// second over the time between start and stop; 0 when that time is 0).
  void PrintAverageFps(std::ostream& out = std::cout);

  uint8_t Running = 0;     ///< 1 between StartTiming and StopTiming, else 0
  uint32_t Frames = 0;     ///< frames counted since StartTiming (wraps after 2^32)
  uint32_t StartTime = 0;  ///< milliseconds since power-on
  uint32_t StopTime = 0;   ///< milliseconds since power-on, set by StopTiming
};
