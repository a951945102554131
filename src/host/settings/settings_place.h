// Where the settings file lives, which differs between systems (posix/ and windows/
// settings_place.cpp); ViewSettingsPath (view_settings.h) is defined there too.
#pragma once
#include <string>

namespace host {

// The characters that end a folder's name in a path.
extern const char* const kFolderSeparators;

// Creates each missing folder of `dir` (UTF-8); what fails shows when the file is written.
void MakeFolders(const std::string& dir);

}  // namespace host
