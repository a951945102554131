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

bool g_present = true;
int g_x = 320, g_y = 240;
uint8_t g_buttons = 0;
int g_showCount = -1;

int MaxX() { return 639; }
int MaxY() { return GraphicsMode() ? 479 : 199; }

}  // namespace

void SetPointer(int x, int y, uint8_t buttons) {
  g_x = std::clamp(x, 0, MaxX());
  g_y = std::clamp(y, 0, MaxY());
  g_buttons = buttons & 7;
}

void SetMousePresent(bool present) { g_present = present; }
bool DriverCursorShown() { return g_present && g_showCount >= 0; }

void ResetMouse(bool present) {
  g_present = present;
  g_x = 320;
  g_y = 240;
  g_buttons = 0;
  g_showCount = -1;
}

void MouseDriver(Registers& r) {
  if (!g_present) {
    if (r.ax == 0) r.ax = 0;  // no driver: the reset call comes back unanswered
    return;
  }
  switch (r.ax) {
    case 0:
      r.ax = 0xFFFF;
      r.bx = 3;
      g_showCount = -1;
      g_x = (MaxX() + 1) / 2;
      g_y = (MaxY() + 1) / 2;
      break;
    case 1:
      if (g_showCount < 0) ++g_showCount;
      break;
    case 2:
      --g_showCount;
      break;
    case 3:
      r.bx = g_buttons;
      r.cx = static_cast<uint16_t>(g_x);
      r.dx = static_cast<uint16_t>(g_y);
      break;
    case 4:
      g_x = std::clamp<int>(static_cast<int16_t>(r.cx), 0, MaxX());
      g_y = std::clamp<int>(static_cast<int16_t>(r.dx), 0, MaxY());
      break;
    default:
      break;
  }
}

}  // namespace pc
