#include "input/mouse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

#include "memory/reserve.h"
#include "pc/interrupts.h"
#include "picture/pcx_rle.h"

namespace {

// At (629, 460) the box's last row is screen row 478 and its columns past 639 run
// on into the next row, so every byte stays inside 307200.
constexpr int32_t kMaxX640 = 629;
constexpr int32_t kMaxY640 = 460;
// The 320-wide screens are the 320 x 200 shape: the box fits with its left edge at
// most 288 and its top row at most 181.
constexpr int32_t kMaxX320 = 320 - kCursorWidth;
constexpr int32_t kMaxY320 = 200 - kCursorRows;
constexpr int kHeaderBytes = 128;

pc::Registers CallDriver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Registers r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  pc::Interrupt(0x33, r);
  return r;
}

// A buffer of its own message, zero-filled: an image that was never loaded is all
// transparent, and nothing is read before it is written.
uint8_t* ReserveMouseBuffer(const char* name) {
  uint8_t* buffer = nullptr;
  if (RefuseReservation == nullptr || !RefuseReservation(name)) {
    buffer = new (std::nothrow) uint8_t[kCursorBytes]();
  }
  if (buffer == nullptr) {
    std::cout << "ERROR: " << name << " couldn't be reserved."
              << "\n";
  }
  return buffer;
}

// Draw and restore at one box position with row length `pitch`.
void DrawBox(const uint8_t* image, uint8_t* saved, uint8_t* screen, int32_t x, int32_t y, int pitch) {
  for (int j = 0; j < kCursorRows; ++j) {
    uint8_t* row = screen + static_cast<ptrdiff_t>(y + j) * pitch + x;
    for (int k = 0; k < kCursorWidth; ++k) {
      const int i = kCursorWidth * j + k;
      saved[i] = row[k];  // every pixel is saved, also under transparent ones
      if (image[i] != 0) row[k] = image[i];
    }
  }
}

void RestoreBox(const uint8_t* image, const uint8_t* saved, uint8_t* screen, int32_t x, int32_t y,
                int pitch) {
  for (int j = 0; j < kCursorRows; ++j) {
    uint8_t* row = screen + static_cast<ptrdiff_t>(y + j) * pitch + x;
    for (int k = 0; k < kCursorWidth; ++k) {
      const int i = kCursorWidth * j + k;
      if (image[i] != 0) row[k] = saved[i];  // transparent pixels were never changed
    }
  }
}

}  // namespace

MouseObject::MouseObject() : MousePTR(nullptr), MouseBUF(nullptr), X(0), Y(0), Buttons(0) {
  const pc::Registers r = CallDriver(0);
  if (r.ax != 0xFFFF) {
    std::cout << "\n"
              << "ERROR:"
              << "\n"
              << "No mousedriver found!\n"
              << "Please load one...\n"
              << "\n";
    std::cout.flush();
    std::exit(kExitNoMouseDriver);
  }
  MousePTR = ReserveMouseBuffer("MousePTR");
  MouseBUF = ReserveMouseBuffer("MouseBUF");
}

MouseObject::~MouseObject() {
  delete[] MousePTR;
  delete[] MouseBUF;
}

void MouseObject::ResetMouse() {
  CallDriver(0);
  CallDriver(2);
  CallDriver(4, 320, 240);
}

void MouseObject::HideDriverCursor() { CallDriver(2); }

void MouseObject::ShowDriverCursor() { CallDriver(1); }

void MouseObject::ReadMouse() {
  const pc::Registers r = CallDriver(3);
  X = std::min<int32_t>(r.cx, kMaxX640);
  Y = std::min<int32_t>(r.dx, kMaxY640);
  Buttons = static_cast<uint8_t>(r.bx & 0xFF);
}

// ReadMouse keeps the position inside the 640 x 480 screen. X and Y are open
// fields, though, so a position set by hand is held to the same range here: the
// box then never leaves the 307200-byte buffer, and draw and restore still work on
// the same place. Objects missing a buffer draw nothing.
void MouseObject::DrawCursor640(uint8_t* screen) {
  if (MousePTR == nullptr || MouseBUF == nullptr || screen == nullptr) return;
  DrawBox(MousePTR, MouseBUF, screen, std::clamp(X, 0, kMaxX640), std::clamp(Y, 0, kMaxY640), 640);
}

void MouseObject::RestoreCursor640(uint8_t* screen) {
  if (MousePTR == nullptr || MouseBUF == nullptr || screen == nullptr) return;
  RestoreBox(MousePTR, MouseBUF, screen, std::clamp(X, 0, kMaxX640), std::clamp(Y, 0, kMaxY640), 640);
}

// ReadMouse limits the position for 640 x 480, so on a 320 x 200 screen the
// position is clamped to where the whole box fits (X 0..288, Y 0..181): the cursor
// stays visible at the edge instead of vanishing or writing past the buffer.
void MouseObject::DrawCursor320(uint8_t* screen) {
  if (MousePTR == nullptr || MouseBUF == nullptr || screen == nullptr) return;
  DrawBox(MousePTR, MouseBUF, screen, std::clamp(X, 0, kMaxX320), std::clamp(Y, 0, kMaxY320), 320);
}

void MouseObject::RestoreCursor320(uint8_t* screen) {
  if (MousePTR == nullptr || MouseBUF == nullptr || screen == nullptr) return;
  RestoreBox(MousePTR, MouseBUF, screen, std::clamp(X, 0, kMaxX320), std::clamp(Y, 0, kMaxY320), 320);
}

int32_t MouseObject::LoadCursorPcx(const char* fileName) {
  // Without an image buffer there is nowhere to decode to: the file is not opened.
  if (MousePTR == nullptr) return -2;
  std::ifstream in(fileName, std::ios::in | std::ios::binary);
  if (!in) return 1;
  return LoadCursorPcx(in);
}

int32_t MouseObject::LoadCursorPcx(std::istream& in) {
  if (MousePTR == nullptr) return -2;
  char header[kHeaderBytes];  // no size is taken from it
  in.read(header, kHeaderBytes);
  if (!in) return -2;
  // The decoder cuts a last run that would pass the 1024 bytes of the image, so a
  // run that starts near the end fills up to the last byte and no further.
  const RleResult body = DecodePcxRle(in, MousePTR, kCursorBytes, kCursorBytes);
  return body.end == RleEnd::Complete ? 0 : -2;
}
