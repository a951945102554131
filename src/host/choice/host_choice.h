// Picks the host for this run. PIM_HOST names one of the table's hosts ("sdl": a
// window, audio, the terminal for the set-up dialogue; "headless": no window, no
// audio device, optional virtual time and scripted input). Unset: the first entry,
// SDL, which needs a display.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "pc/host.h"

namespace host {

struct HostEntry {
  const char* name;
  // Null with the reason in *error when the host cannot run here.
  std::unique_ptr<pc::Host> (*create)(std::string* error);
};

// Every host of this build, the default first: host/desktop/hosts.cpp or host/web/hosts.cpp,
// whichever the build picks.
std::span<const HostEntry> Hosts();

// Null with the reason in *error when no host can run here.
std::unique_ptr<pc::Host> CreateHost(std::string* error);

}  // namespace host
