#include "host/host_select.h"

#include <cstdlib>
#include <cstring>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "pc/machine.h"

namespace host {

std::unique_ptr<pc::Host> CreateHost(std::string* error) {
  const char* choice = std::getenv("PIM_HOST");
  std::string name = choice ? choice : "";
  if (name.empty() || name == "sdl") {
    auto sdl = std::make_unique<SdlHost>();
    if (sdl->Start(error)) return sdl;
    return nullptr;
  }
  if (name == "headless") {
    const char* virtualTime = std::getenv("PIM_VIRTUAL_TIME");
    bool useVirtual = virtualTime && std::strcmp(virtualTime, "0") != 0;
    pc::ResetMachine({.virtualTime = useVirtual});
    std::vector<ScriptEvent> script;
    const char* input = std::getenv("PIM_INPUT");
    if (input && !ParseInputScript(input, &script, error)) return nullptr;
    return std::make_unique<HeadlessHost>(std::move(script));
  }
  *error = "PIM_HOST=" + name + " is not a host here (use sdl or headless)";
  return nullptr;
}

}  // namespace host
