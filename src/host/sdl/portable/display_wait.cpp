#include "host/sdl/display_wait.h"

namespace host {

// No display connection of our own to sleep on here: SDL's own wait stays.
std::unique_ptr<DisplayWait> DisplayWait::ForWindow(SDL_Window*) { return nullptr; }

}  // namespace host
