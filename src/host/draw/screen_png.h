// What the display shows as PNG bytes, through the one PNG writer (png_encode.h):
// screenshots on the desktop and in the page, and the frame log's dumps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Display memory (640x480) as a palette PNG: the pixels keep their colour numbers
// and the colour table travels with them (widened to 8 bits), so tests can compare
// either. Flushes the window first.
std::vector<uint8_t> GraphicsScreenPng();
// The text screen as the window draws it, 720x400 RGB; empty with the reason in
// *error when its font cannot be had.
std::vector<uint8_t> TextScreenPng(std::string* error);

// Writes GraphicsScreenPng() to `path`, safely: a failed write leaves no file.
bool WriteScreenPng(const std::string& path, std::string* error);

}  // namespace host
