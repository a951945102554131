// The mouse through the driver (interrupt 33h) and a software cursor drawn into an
// 8-bit screen buffer: a 32 x 19 box in which colour 0 is transparent, with the
// pixels under it saved so that they can be put back.
//
// Per frame: restore at the old place, ReadMouse, draw at the new place. The
// restore works at the current X and Y, so the position must not be read between a
// draw and its restore.
#pragma once
#include <cstdint>
#include <istream>

class MouseObject {
 public:
  // Resets the driver; without one, prints the "No mousedriver found!" lines and
  // ends the program with exit code 1. A buffer that cannot be had is reported and
  // left null.
  MouseObject();
  ~MouseObject();
  MouseObject(const MouseObject&) = delete;
  MouseObject& operator=(const MouseObject&) = delete;

  // Driver only, no object state: reset, hide the driver's cursor and put the
  // pointer at (320, 240); the driver's ranges stay as they are.
  static void ResetMouse();
  static void HideDriverCursor();
  static void ShowDriverCursor();

  // X, Y and Buttons from the driver; X held to 629 and Y to 460, so the box stays
  // on a 640 x 480 screen.
  void ReadMouse();

  // Screens of 640 bytes per row (307200 bytes) and of 320 bytes per row (320 x 200,
  // 64000 bytes).
  void DrawCursor640(uint8_t* screen);
  void RestoreCursor640(uint8_t* screen);
  void DrawCursor320(uint8_t* screen);
  void RestoreCursor320(uint8_t* screen);

  // Fills MousePTR from the run-length body of a PCX file (header ignored, palette
  // not read): 0 when 1024 pixels were decoded, 1 when the file cannot be opened,
  // -2 when a read failed (what was decoded stays) or MousePTR is missing.
  int32_t LoadCursorPcx(const char* fileName);
  // The same from an open binary stream positioned at the header.
  int32_t LoadCursorPcx(std::istream& in);

  uint8_t* MousePTR;  // cursor image, 32 x 32, 0 = transparent
  uint8_t* MouseBUF;  // pixels saved from under the box, same layout
  int32_t X;
  int32_t Y;
  uint8_t Buttons;  // bit 0 left, bit 1 right, bit 2 middle
};

constexpr int kCursorWidth = 32;
constexpr int kCursorRows = 19;
constexpr int kCursorBytes = 1024;
