// When a key or button let go in the window may be let go on the PC.
//
// Programs read a key table or the buttons once a frame, so a tap shorter than a
// frame (xdotool sends press and release together; a busy machine can stall a
// frame for longer than any tap) would never be seen. A release is therefore held
// back until the press has stood for kMinimumHold and the window has shown two new
// pictures since the press: the first may be one the program drew before the
// press came in, the second it drew after it went round its loop and read its
// input. A program whose picture stands still gets the release after kLongestHold
// at the latest, so no key is ever left stuck down.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace host {

class ReleaseHold {
 public:
  static constexpr pc::Nanoseconds kMinimumHold = 40'000'000;  // about three frames at 70 Hz
  static constexpr pc::Nanoseconds kLongestHold = 500'000'000;

  // framesShown: how many new pictures the window has shown so far.
  void Pressed(pc::Nanoseconds now, uint64_t framesShown) {
    downAt_ = now;
    framesAtDown_ = framesShown;
  }

  bool MayRelease(pc::Nanoseconds now, uint64_t framesShown) const {
    if (now >= downAt_ + kLongestHold) return true;
    return now >= downAt_ + kMinimumHold && framesShown >= framesAtDown_ + 2;
  }

 private:
  pc::Nanoseconds downAt_ = 0;
  uint64_t framesAtDown_ = 0;
};

}  // namespace host
