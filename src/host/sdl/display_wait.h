// The window's waits on the display connection itself. SDL's own wait reads the
// connection several times over before it sleeps, and each event pump reads it
// again, even with nothing there: on X11 (x11/display_wait.cpp) the host sleeps on
// the connection's socket and pumps SDL only when something may have come. Where
// SDL's video driver is another (Wayland, Windows, the page: portable/display_wait.cpp)
// there is none, and SDL's own wait and pump stay. The build picks one.
#pragma once
#include <SDL.h>

#include <memory>

#include "pc/clock.h"

namespace host {

class DisplayWait {
 public:
  // For the display `window` is on; null where SDL's own wait stays.
  static std::unique_ptr<DisplayWait> ForWindow(SDL_Window* window);
  virtual ~DisplayWait() = default;

  // True when an event pump may find something: events SDL or the display library
  // already hold, or data on the connection. False means a pump would find nothing
  // now (SDL's own timed work aside).
  virtual bool InputPending() = 0;
  // Sends what is buffered for the display, then sleeps for `span` at most, until
  // data comes on the connection, or until the machine asks a wait to end (from
  // another thread, pc::SetIdleWaker). True when the wait ended for input (or may
  // have: a signal, a connection error), so that the next pump must run.
  virtual bool Wait(pc::Nanoseconds span) = 0;
};

}  // namespace host
