/*
 * Builds the host that PIM_HOST names, or the first table entry when it is unset or empty. An
 * unknown name gets no host, and the error lists the table's names, e.g. "sdl or headless" for two
 * entries.
 */
#include "host/choice/host_choice.h"

#include <cstdlib>

namespace host {
namespace {

// "a, b or c"
std::string HostNames() {
  const std::span<const HostEntry> hosts = Hosts();
  std::string names;
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (i > 0) names += i + 1 == hosts.size() ? " or " : ", ";
    names += hosts[i].name;
  }
  return names;
}

}  // namespace

std::unique_ptr<pc::Host> CreateHost(std::string* error) {
  const char* choice = std::getenv("PIM_HOST");
  std::string name = choice ? choice : "";
  // An empty value counts as unset. Hosts() must hold at least one entry for this index.
  if (name.empty()) return Hosts()[0].create(error);
  for (const HostEntry& entry : Hosts()) {
    if (name == entry.name) return entry.create(error);
  }
  *error = "PIM_HOST=" + name + " is not a host here (use " + HostNames() + ")";
  return nullptr;
}

}  // namespace host
