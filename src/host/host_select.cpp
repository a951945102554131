/*
 * Chooses the platform's host from PIM_HOST: kHosts lists the hosts this build has, the first
 * being the default when PIM_HOST is unset or empty, and an unknown name is refused with the list
 * of valid ones.
 */
#include "host/host_select.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "host/web/web_host.h"
#else
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#endif

namespace host {
namespace {

constexpr HostEntry kHosts[] = {
#ifdef __EMSCRIPTEN__
    {"web", CreateWebHost},  // a browser page has only this one
#else
    {"sdl", CreateSdlHost},
    {"headless", CreateHeadlessHost},
#endif
};

// "a, b or c"
std::string HostNames() {
  std::string names;
  for (size_t i = 0; i < std::size(kHosts); ++i) {
    // Joins with ", " and " or " before the last, so sdl and headless give "sdl or headless".
    if (i > 0) names += i + 1 == std::size(kHosts) ? " or " : ", ";
    names += kHosts[i].name;
  }
  return names;
}

}  // namespace

std::span<const HostEntry> Hosts() { return kHosts; }

std::unique_ptr<pc::Host> CreateHost(std::string* error) {
  const char* choice = std::getenv("PIM_HOST");
  std::string name = choice ? choice : "";
  if (name.empty()) return kHosts[0].create(error);
  for (const HostEntry& entry : kHosts) {
    if (name == entry.name) return entry.create(error);
  }
  *error = "PIM_HOST=" + name + " is not a host here (use " + HostNames() + ")";
  return nullptr;
}

}  // namespace host
