// int 10h: the services the system uses.
//   AX=4F02h set VESA mode BX (bit 15: keep display memory); 0101h and 0003h.
//   AX=4F05h window control: BH=0 set window BL to position DX, BH=1 get it.
//   AH=00h set mode AL (03h text), AH=01h cursor shape, AH=02h cursor position.
// VESA calls return AX=004Fh on success, 014Fh on failure.
#include "pc/bios_internal.h"
#include "pc/display.h"
#include "pc/host.h"
#include "pc/text_screen.h"
#include "pc/vga.h"
#include "pc/vga_internal.h"

namespace pc {
namespace {

bool SetMode(uint16_t mode, bool keepMemory) {
  if (mode != 0x0101 && mode != 0x0003) return false;
  FlushWindow();
  SetModeState(mode);
  if (!keepMemory) {
    ClearDisplayMemory();
    if (mode == 0x0003) {
      ClearText(0x07);
      Text().cursorVisible = true;
    }
  }
  CurrentHost().ModeSet(mode);
  return true;
}

}  // namespace

void VideoBios(Registers& r) {
  if (r.ax == 0x4F02) {
    r.ax = SetMode(r.bx & 0x3FFF, r.bx & 0x8000) ? 0x004F : 0x014F;
    return;
  }
  if (r.ax == 0x4F05) {
    if ((r.bx & 0xFF) != 0) {  // only window A exists
      r.ax = 0x014F;
      return;
    }
    if ((r.bx >> 8) == 0)
      SelectBank(r.dx);
    else
      r.dx = WindowBank();
    r.ax = 0x004F;
    return;
  }
  switch (r.ax >> 8) {
    case 0x00: SetMode(r.ax & 0x7F, r.ax & 0x80); break;
    case 0x01:
      Text().cursorVisible = (r.cx & 0x2000) == 0;
      MarkTextChanged();
      break;
    case 0x02:
      Text().cursorRow = r.dx >> 8;
      Text().cursorColumn = r.dx & 0xFF;
      MarkTextChanged();
      break;
    default: break;
  }
}

}  // namespace pc
