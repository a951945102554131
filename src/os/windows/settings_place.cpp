// The settings live in the user's roaming application data, %APPDATA%\vunt\, whose
// path carries the user's name (any letters): read and made through UTF-16.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "os/settings_place.h"
#include "os/windows/win_text.h"

namespace os {

const char* const kFolderSeparators = "/\\";

bool MakeFolders(const std::string& dir) {
  const std::wstring wide = os::win::Widen(dir);
  // From the third character: a drive's root ("C:\") or a share's name is not made.
  for (size_t at = 3; at != std::wstring::npos && at <= wide.size(); ++at) {
    at = wide.find_first_of(L"/\\", at);
    const std::wstring folder = wide.substr(0, at);
    // A folder that is there already may still say why it cannot be made: only a
    // folder that is not there afterwards fails.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : os::win::ErrnoFromWin32(error);
        return false;
      }
    }
    if (at == std::wstring::npos) break;
  }
  return true;
}

std::string UserSettingsPath(const std::string& program) {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (!appData || !*appData) return "";
  std::string name = program;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
  return os::win::Narrow(appData) + "\\vunt\\" + name + ".conf";
}

}  // namespace os
