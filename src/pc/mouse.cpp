// int 33h mouse driver, functions 0 to 4, over the host's pointer.
//   0 reset: AX=FFFFh and BX=buttons when installed (AX=0 when not); cursor hidden,
//     position at the centre.
//   1 show cursor, 2 hide cursor (a counter, as drivers keep it).
//   3 status: BX=buttons (bit 0 left, 1 right, 2 middle), CX=column, DX=row.
//   4 set position CX, DX.
// The driver keeps its own position; each pointer move from the host replaces it.
#include "pc/mouse.h"

#include <algorithm>

#include "pc/bios_internal.h"
#include "pc/vga.h"

namespace pc {
namespace {

struct MouseState {
  bool present = true;
  int x = 320, y = 240;
  uint8_t buttons = 0;
  int showCount = -1;  // shown while >= 0
};

MouseState g_mouse;

int MaxX() { return 639; }
int MaxY() { return GraphicsMode() ? 479 : 199; }

}  // namespace

void SetPointer(int x, int y, uint8_t buttons) {
  g_mouse.x = std::clamp(x, 0, MaxX());
  g_mouse.y = std::clamp(y, 0, MaxY());
  g_mouse.buttons = buttons & 7;
}

bool DriverCursorShown() { return g_mouse.present && g_mouse.showCount >= 0; }

void ResetMouse(bool present) { g_mouse = MouseState{.present = present}; }

void MouseDriver(Registers& r) {
  if (!g_mouse.present) return;  // no driver: every call, reset included, comes back unanswered
  switch (r.ax) {
    case 0:
      r.ax = 0xFFFF;
      r.bx = 3;
      g_mouse.showCount = -1;
      g_mouse.x = (MaxX() + 1) / 2;
      g_mouse.y = (MaxY() + 1) / 2;
      break;
    case 1:
      if (g_mouse.showCount < 0) ++g_mouse.showCount;
      break;
    case 2:
      --g_mouse.showCount;
      break;
    case 3:
      r.bx = g_mouse.buttons;
      r.cx = static_cast<uint16_t>(g_mouse.x);
      r.dx = static_cast<uint16_t>(g_mouse.y);
      break;
    case 4:
      g_mouse.x = std::clamp<int>(static_cast<int16_t>(r.cx), 0, MaxX());
      g_mouse.y = std::clamp<int>(static_cast<int16_t>(r.dx), 0, MaxY());
      break;
    default:
      break;
  }
}

}  // namespace pc
