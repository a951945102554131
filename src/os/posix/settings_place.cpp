#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "os/settings_place.h"

namespace os {

const char* const kFolderSeparators = "/";

void MakeFolders(const std::string& dir) {
  for (size_t at = 1; at != std::string::npos; ++at) {
    at = dir.find('/', at);
    ::mkdir(dir.substr(0, at).c_str(), 0755);
    if (at == std::string::npos) break;
  }
}

std::string UserSettingsPath(const std::string& program) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return "";
  }
  std::string name = program;
  std::replace(name.begin(), name.end(), '/', '_');
  return base + "/vunt/" + name + ".conf";
}

}  // namespace os
