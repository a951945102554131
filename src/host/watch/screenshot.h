// A PNG of what the display shows, under a new running-number name.
#pragma once
#include <string>

namespace host::watch {

// Saves the graphics screen (640x480 palette PNG) or the text screen (720x400, as
// the window draws it) as folder/VUNT-NNNN.png with the first number not yet
// taken; an existing file is never replaced. A failed write leaves no file.
// True with the path in *saved; false with the reason in *error.
bool SaveScreenshot(const std::string& folder, std::string* saved, std::string* error);

}  // namespace host::watch
