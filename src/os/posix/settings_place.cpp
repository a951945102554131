#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "os/settings_place.h"

namespace os {

const char* const kFolderSeparators = "/";

bool MakeFolders(const std::string& dir) {
  for (size_t at = 1; !dir.empty(); ++at) {
    at = dir.find('/', at);
    const std::string folder = dir.substr(0, at);
    // A folder that is there already may still say why it cannot be made (EACCES,
    // EROFS): only a folder that is not there afterwards fails.
    if (::mkdir(folder.c_str(), 0755) != 0) {
      const int err = errno;
      struct stat info;
      if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = err == EEXIST ? ENOTDIR : err;
        return false;
      }
    }
    if (at == std::string::npos) break;
  }
  return true;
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
