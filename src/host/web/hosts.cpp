// The page's hosts: a browser page has only the web host.
#include "host/choice/host_choice.h"
#include "host/web/web_host.h"

namespace host {
namespace {

constexpr HostEntry kHosts[] = {
    {"web", CreateWebHost},
};

}  // namespace

std::span<const HostEntry> Hosts() { return kHosts; }

}  // namespace host
