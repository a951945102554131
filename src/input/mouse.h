/// @file
/// @brief The mouse through the driver (interrupt 33h) and a software cursor drawn into an
/// 8-bit screen buffer: a 32 x 19 box in which colour 0 is transparent, with the
/// pixels under it saved so that they can be put back.
///
/// Per frame: restore at the old place, ReadMouse, draw at the new place. The
/// restore works at the current X and Y, so the position must not be read between a
/// draw and its restore.
#pragma once
#include <cstdint>
#include <istream>

/// Exit code when a MouseObject is made without a mouse driver.
constexpr int kExitNoMouseDriver = 1;

/// The mouse position and buttons from the driver, and a software cursor.
class MouseObject {
 public:
  /// Resets the driver; without one, prints the "No mousedriver found!" lines and
  /// ends the program with kExitNoMouseDriver. A buffer that cannot be had is reported and
  /// left null.
  MouseObject();
  /// Frees the cursor buffers (the driver is left as it is).
  ~MouseObject();
  MouseObject(const MouseObject&) = delete;
  MouseObject& operator=(const MouseObject&) = delete;

  /// Driver only, no object state: reset, hide the driver's cursor and put the
  /// pointer at (320, 240); the driver's ranges stay as they are.
  static void ResetMouse();
  /// Hides the driver's own pointer (interrupt 33h function 2).
  static void HideDriverCursor();
  /// Shows the driver's own pointer (function 1); in a window that is the system's
  /// pointer over the picture.
  static void ShowDriverCursor();

  /// X, Y and Buttons from the driver; X held to 629 and Y to 460, so the box stays
  /// on a 640 x 480 screen.
  void ReadMouse();

  /// @{
  /// Draw saves the 32 x 19 box of screen pixels at (X, Y) into MouseBUF and draws
  /// the non-zero pixels of MousePTR over them; Restore puts the saved pixels back.
  /// Screens of 640 bytes per row (307200 bytes) and of 320 bytes per row (320 x 200,
  /// 64000 bytes). The position is held to where the whole box fits (X 0..629 and
  /// Y 0..460, or X 0..288 and Y 0..181), so a position set by hand never writes
  /// outside the screen. A null screen or a missing buffer draws nothing.
  void DrawCursor640(uint8_t* screen);
  void RestoreCursor640(uint8_t* screen);
  void DrawCursor320(uint8_t* screen);
  void RestoreCursor320(uint8_t* screen);
  /// @}

  /// Fills MousePTR from the run-length body of a PCX file (header ignored, palette
  /// not read): 0 when 1024 pixels were decoded, 1 when the file cannot be opened,
  /// -2 when a read failed (what was decoded stays) or MousePTR is missing.
  int32_t LoadCursorPcx(const char* fileName);
  /// The same from an open binary stream positioned at the header.
  int32_t LoadCursorPcx(std::istream& in);

  uint8_t* MousePTR;  ///< cursor image, 32 x 32, 0 = transparent; all 0 until one is loaded or drawn
  uint8_t* MouseBUF;  ///< pixels saved from under the box, same layout
  int32_t X;          ///< pointer column in pixels, 0..629 after ReadMouse
  int32_t Y;          ///< pointer row in pixels, 0..460 after ReadMouse
  uint8_t Buttons;    ///< bit 0 left, bit 1 right, bit 2 middle
};

constexpr int kCursorWidth = 32;    ///< bytes per row of MousePTR and MouseBUF, and the box's width
constexpr int kCursorRows = 19;     ///< rows of the box that are drawn
constexpr int kCursorBytes = 1024;  ///< size of MousePTR and MouseBUF (32 x 32)
