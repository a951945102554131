// Display memory as a picture file, with whatever host is running (the frame log's
// dumps use it): writes need libpng only, no window.
#pragma once
#include <string>

namespace host {

// Writes display memory (640x480) as a palette PNG: colour numbers + colour table.
bool WriteScreenPng(const std::string& path, std::string* error);

}  // namespace host
