// The desktop's hosts: a window with audio when there is a display, else none unless
// PIM_HOST=headless asks for the host without a window.
#include "host/headless/headless_host.h"
#include "host/host_select.h"
#include "host/sdl/sdl_host.h"

namespace host {
namespace {

constexpr HostEntry kHosts[] = {
    {"sdl", CreateSdlHost},
    {"headless", CreateHeadlessHost},
};

}  // namespace

std::span<const HostEntry> Hosts() { return kHosts; }

}  // namespace host
