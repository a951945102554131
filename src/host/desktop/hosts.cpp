// The desktop's hosts: a window with audio when there is a display, else none unless
// PIM_HOST=headless asks for the host without a window.
#include "host/choice/host_choice.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "host/terminal/terminal_console.h"

namespace host {

std::unique_ptr<pc::Host> CreateSdlHost(std::string* error) {
  // Text mode goes to the terminal when there is one (see text_choice.h).
  auto sdl = std::make_unique<SdlHost>(SdlHostSettings{.makeTerminal = MakeTerminalConsole});
  if (!sdl->Start(error)) return nullptr;
  return sdl;
}

namespace {

constexpr HostEntry kHosts[] = {
    {"sdl", CreateSdlHost},
    {"headless", CreateHeadlessHost},
};

}  // namespace

std::span<const HostEntry> Hosts() { return kHosts; }

}  // namespace host
