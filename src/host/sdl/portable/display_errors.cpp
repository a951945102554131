// No X server here (a browser page): SDL's own handling is all there is.
#include "host/sdl/display_errors.h"

namespace host {

void WatchDisplayErrors() {}

void DestroyWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

bool DisplayLost() { return false; }

}  // namespace host
