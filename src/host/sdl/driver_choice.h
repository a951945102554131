// Which of SDL's video drivers may be tried on this machine.
#pragma once

namespace host {

// Leaves the Wayland driver out of SDL's search when it could not connect anyway:
// no WAYLAND_DISPLAY naming a socket by its path and no XDG_RUNTIME_DIR to find the
// default one in. Trying it then only makes libwayland print "XDG_RUNTIME_DIR is
// invalid or not set" ahead of our own message. SDL_VIDEODRIVER, when set, wins.
// Call before SDL_Init.
void SkipUnreachableVideoDrivers();

// The list SkipUnreachableVideoDrivers sets, from SDL's compiled-in drivers and the
// two variables' values (null: unset); empty when every driver may be tried.
const char* VideoDriversToTry(const char* const* drivers, int count, const char* waylandDisplay,
                              const char* runtimeDir);

}  // namespace host
