// Additive lines that follow the mouse: a fan from the four corners and a trail of
// the pointer's last positions add up in brightness and fade away. Clicking the
// button in the top-left corner saves the screen and palette as LINES.RAW and
// LINES.PAL. Esc ends it.
#include <cstdint>

#include <vunt/start/start.h>
#include <vunt/effects/lines.h>
#include <vunt/input/hit_region.h>
#include <vunt/input/keyboard.h>
#include <vunt/input/mouse.h>
#include <vunt/memory/mem_object.h>
#include <vunt/video/capture.h>
#include <vunt/video/colour_registers.h>
#include <vunt/video/vesa_display.h>

constexpr int kTrail = 24;        // positions kept for the trail
constexpr uint8_t kButton = 255;  // full brightness: white, the button and the cursor

int main() {
  vunt::Start("lines");
  MouseObject mouse;  // without a mouse driver this ends the program with a message
  MemObject screen(kScreenBytes);
  if (screen.MEMData == nullptr || mouse.MousePTR == nullptr) return 2;  // already reported
  uint8_t* back = screen.MEMData;

  // The cursor: a small cross (colour 0 is transparent).
  for (int i = 0; i < 11; ++i)
    mouse.MousePTR[5 * kCursorWidth + i] = mouse.MousePTR[i * kCursorWidth + 5] = kButton;

  HitRegion button;
  button.SetRegion(8, 8, 71, 31);

  SetVideoMode(0x101);
  // Brightness 0..255: black through blue to white.
  for (int i = 0; i < 256; ++i) SetDacEntry(i, i < 128 ? 0 : (i - 128) / 2, i / 4, i < 128 ? i / 2 : 63);
  MouseObject::ResetMouse();  // pointer at (320, 240)
  InstallKeyboard();

  int trailX[kTrail], trailY[kTrail];
  for (int i = 0; i < kTrail; ++i) trailX[i] = 320, trailY[i] = 240;
  uint8_t lastButtons = 0;

  do {
    mouse.RestoreCursor640(back);
    for (uint32_t i = 0; i < kScreenBytes; ++i) back[i] = back[i] * 13 / 16;  // fade away

    mouse.ReadMouse();
    const int n = static_cast<int>(vunt::FrameNumber() % kTrail);
    trailX[n] = mouse.X + 5, trailY[n] = mouse.Y + 5;  // the cross's centre
    for (int i = 1; i < kTrail; ++i) {
      const int a = (n + i) % kTrail, b = (n + i + 1) % kTrail;
      AddLine640(trailX[a], trailY[a], trailX[b], trailY[b], 3 * i, back);
    }
    AddLine640(0, 0, trailX[n], trailY[n], 40, back);
    AddLine640(639, 0, trailX[n], trailY[n], 40, back);
    AddLine640(0, 479, trailX[n], trailY[n], 40, back);
    AddLine640(639, 479, trailX[n], trailY[n], 40, back);

    // The button, a frame that lights up under the pointer; a press of the left
    // button inside it saves what the card shows.
    const uint8_t edge = button.Inside ? kButton : 96;
    for (int y = button.Top; y <= button.Bottom; ++y)
      for (int x = button.Left; x <= button.Right; ++x)
        if (y == button.Top || y == button.Bottom || x == button.Left || x == button.Right)
          back[y * kScreenWidth + x] = edge;
    const bool pressed = (mouse.Buttons & 1) && !(lastButtons & 1);
    lastButtons = mouse.Buttons;
    const bool save = button.TestPoint(trailX[n], trailY[n]) && pressed;

    mouse.DrawCursor640(back);
    PresentBackBuffer(&screen);
    if (save) SaveScreenAndPalette("LINES.RAW", "LINES.PAL");
  } while (vunt::NextFrame());
  return 0;
}
