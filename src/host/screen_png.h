// Display memory as a picture file, with whatever host is running (the frame log's
// dumps use it): writes need libpng only, no window.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>

namespace host {

// The image description and 8-bit colour map of display memory as a palette PNG;
// the pixels are pc::DisplayMemory(), kScreenWidth bytes a row. Flushes the window.
png_image ScreenPngImage(uint8_t (&colourMap)[256 * 3]);

// Writes display memory (640x480) as a palette PNG: colour numbers + colour table.
bool WriteScreenPng(const std::string& path, std::string* error);

}  // namespace host
