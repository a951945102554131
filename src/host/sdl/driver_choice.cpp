/*
 * Builds an SDL video-driver hint that leaves Wayland out when neither variable can lead it to a
 * display socket.
 */
#include "host/sdl/driver_choice.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {

const char* VideoDriversToTry(const char* const* drivers, int count, const char* waylandDisplay,
                              const char* runtimeDir) {
  // Static, so the returned pointer stays valid after return, until the next call.
  static std::string list;
  list.clear();
  const bool waylandByPath = waylandDisplay && waylandDisplay[0] == '/';
  const bool haveRuntimeDir = runtimeDir && runtimeDir[0];
  // Wayland is reachable: an empty list, so no hint is set.
  if (waylandByPath || haveRuntimeDir) return list.c_str();
  bool skipped = false;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(drivers[i], "wayland") == 0) {
      skipped = true;
      continue;
    }
    if (!list.empty()) list += ',';
    list += drivers[i];
  }
  // No Wayland driver among SDL's drivers: empty, so nothing changes. Example: x11, wayland,
  // kmsdrm with both variables unset gives "x11,kmsdrm".
  if (!skipped) list.clear();
  return list.c_str();
}

void SkipUnreachableVideoDrivers() {
  std::vector<const char*> drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) drivers.push_back(SDL_GetVideoDriver(i));
  const char* list = VideoDriversToTry(drivers.data(), static_cast<int>(drivers.size()),
                                       std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
  // Default priority: a user's SDL_VIDEODRIVER still decides.
  if (*list) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, list, SDL_HINT_DEFAULT);
}

}  // namespace host
