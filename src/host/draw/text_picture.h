// The text screen as the window draws it, for the screenshots of every platform.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr int kTextPictureWidth = 720, kTextPictureHeight = 400;

// 720x400 RGB bytes, rows from the top, the blink and cursor as shown now; empty
// with the reason in *error when the console font cannot be had.
std::vector<uint8_t> TextPictureRgb(std::string* error);

}  // namespace host
