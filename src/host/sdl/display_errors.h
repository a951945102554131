// The display's own error handling under the SDL host. On X11 (x11/display_errors.cpp)
// errors about windows already closed are dropped and a display that went away is
// noted; where there is no X server (the page) portable/display_errors.cpp does nothing.
// The build picks one.
#pragma once
#include <SDL.h>

namespace host {

// Before SDL_Init: the handlers SDL puts back when it quits are then ours.
void WatchDisplayErrors();
// Closes a window, first noting it as closed.
void DestroyWindow(SDL_Window* window);
// True once the display went away: nothing can be closed on a dead connection.
bool DisplayLost();

}  // namespace host
