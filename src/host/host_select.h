// Picks the host for this run. PIM_HOST chooses: "sdl" (a window, audio, the
// terminal for the set-up dialogue) or "headless" (no window, no audio device,
// optional virtual time and scripted input). Unset: SDL when a display exists.
#pragma once
#include <memory>
#include <string>

#include "pc/host.h"

namespace host {

// Null with the reason in *error when no host can run here.
std::unique_ptr<pc::Host> CreateHost(std::string* error);

}  // namespace host
