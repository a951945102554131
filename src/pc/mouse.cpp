// int 33h mouse driver, functions 0 to 6, over the host's pointer.
//   0 reset: AX=FFFFh and BX=buttons when installed (AX=0 when not); cursor hidden,
//     position at the centre.
//   1 show cursor, 2 hide cursor (a counter, as drivers keep it).
//   3 status: BX=buttons (bit 0 left, 1 right, 2 middle), CX=column, DX=row.
//   4 set position CX, DX.
//   5 press data, 6 release data for button BX (0 left, 1 right, 2 middle): AX =
//     buttons now, BX = presses (releases) since the last call for that button,
//     which resets the count, CX, DX = where the last one happened.
// The driver keeps its own position; each pointer move from the host replaces it.
// Buttons are latched between status calls: a program that asks once per frame
// still sees a click shorter than a frame. Each call reports the button as it was
// after the first change it has not reported yet, so a press and release between
// two calls read as down, then up (at most one such click per button is held back;
// older ones show only in the counts of functions 5 and 6).
#include "pc/mouse.h"

#include <algorithm>

#include "pc/bios_internal.h"
#include "pc/vga.h"

namespace pc {
namespace {

struct ButtonLog {
  int changes = 0;  // since the last status call (kept at most 3, parity kept)
  uint16_t presses = 0, releases = 0;
  int pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
};

struct MouseState {
  bool present = true;
  int x = 320, y = 240;
  uint8_t buttons = 0;
  int showCount = -1;  // shown while >= 0
  ButtonLog log[3];
  uint8_t reported = 0;  // the buttons as the last status call gave them
};

MouseState g_mouse;

int MaxX() { return 639; }
int MaxY() { return GraphicsMode() ? 479 : 199; }

uint8_t StatusButtons() {
  uint8_t shown = 0;
  for (int b = 0; b < 3; ++b) {
    const uint8_t bit = static_cast<uint8_t>(1 << b);
    ButtonLog& log = g_mouse.log[b];
    if (log.changes > 0) {
      shown |= (g_mouse.reported ^ bit) & bit;  // the state after the first unreported change
      --log.changes;
    } else {
      shown |= g_mouse.buttons & bit;
    }
  }
  g_mouse.reported = shown;
  return shown;
}

}  // namespace

void SetPointer(int x, int y, uint8_t buttons) {
  g_mouse.x = std::clamp(x, 0, MaxX());
  g_mouse.y = std::clamp(y, 0, MaxY());
  buttons &= 7;
  for (int b = 0; b < 3; ++b) {
    const uint8_t bit = static_cast<uint8_t>(1 << b);
    if (((buttons ^ g_mouse.buttons) & bit) == 0) continue;
    ButtonLog& log = g_mouse.log[b];
    if (++log.changes > 3) log.changes = 2 + log.changes % 2;
    if (buttons & bit) {
      ++log.presses;
      log.pressX = g_mouse.x;
      log.pressY = g_mouse.y;
    } else {
      ++log.releases;
      log.releaseX = g_mouse.x;
      log.releaseY = g_mouse.y;
    }
  }
  g_mouse.buttons = buttons;
}

bool DriverCursorShown() { return g_mouse.present && g_mouse.showCount >= 0; }

void ResetMouse(bool present) {
  g_mouse = MouseState{};
  g_mouse.present = present;
}

void MouseDriver(Registers& r) {
  if (!g_mouse.present) return;  // no driver: every call, reset included, comes back unanswered
  switch (r.ax) {
    case 0:
      r.ax = 0xFFFF;
      r.bx = 3;
      g_mouse.showCount = -1;
      g_mouse.x = (MaxX() + 1) / 2;
      g_mouse.y = (MaxY() + 1) / 2;
      for (ButtonLog& log : g_mouse.log) log = ButtonLog{};
      g_mouse.reported = g_mouse.buttons;
      break;
    case 1:
      if (g_mouse.showCount < 0) ++g_mouse.showCount;
      break;
    case 2: --g_mouse.showCount; break;
    case 3:
      r.bx = StatusButtons();
      r.cx = static_cast<uint16_t>(g_mouse.x);
      r.dx = static_cast<uint16_t>(g_mouse.y);
      break;
    case 4:
      g_mouse.x = std::clamp<int>(static_cast<int16_t>(r.cx), 0, MaxX());
      g_mouse.y = std::clamp<int>(static_cast<int16_t>(r.dx), 0, MaxY());
      break;
    case 5:
    case 6: {
      const bool press = r.ax == 5;
      if (r.bx > 2) {  // no such button: nothing counted
        r.ax = g_mouse.buttons;
        r.bx = r.cx = r.dx = 0;
        break;
      }
      ButtonLog& log = g_mouse.log[r.bx];
      r.ax = g_mouse.buttons;
      r.bx = press ? log.presses : log.releases;
      r.cx = static_cast<uint16_t>(press ? log.pressX : log.releaseX);
      r.dx = static_cast<uint16_t>(press ? log.pressY : log.releaseY);
      (press ? log.presses : log.releases) = 0;
      break;
    }
    default: break;
  }
}

}  // namespace pc
