// Where a user's settings files live, which differs between systems: under
// $XDG_CONFIG_HOME (or ~/.config) on POSIX, under %APPDATA% on Windows.
#pragma once
#include <string>

namespace os {

// The characters that end a folder's name in a path.
extern const char* const kFolderSeparators;

// Creates each missing folder of `dir` (UTF-8); false with errno set (the reason the
// last folder could not be made, such as EACCES) when `dir` is not a folder after it.
bool MakeFolders(const std::string& dir);

// The settings file of the program `name` (vunt/<name>.conf in the user's settings
// folder, characters that would make a path of the name replaced by '_'); empty when
// the system names no such folder (neither XDG_CONFIG_HOME nor HOME set).
std::string UserSettingsPath(const std::string& name);

}  // namespace os
