// Palette-cycling plasma: the pixels are drawn once; every frame turns the hue of all
// 256 colours, so the bands flow. It fades in from black and fades out on Esc.
#include <cmath>
#include <cstdint>

#include <vunt/start/start.h>
#include <vunt/input/keyboard.h>
#include <vunt/memory/mem_object.h>
#include <vunt/palette/palette_object.h>
#include <vunt/tick/frame_tick.h>
#include <vunt/video/vesa_display.h>

constexpr int kFadeFrames = 50;  // a fade takes 50 frames, under a second at 70 Hz

int main() {
  vunt::Start("plasma");  // a host, the virtual PC and a 70 Hz frame tick

  // The back buffer: one colour number per pixel, 640 x 480.
  MemObject screen(kScreenBytes);
  PaletteObject palette;
  if (screen.MEMData == nullptr || palette.Palette == nullptr) return 2;  // already reported

  // Four sine waves summed give each pixel a colour number from 0 to 255.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double v = std::sin(x / 37.0) + std::sin(y / 23.0) + std::sin((x + y) / 51.0) +
                       std::sin(std::hypot(x - 320, y - 240) / 29.0);
      screen.MEMData[y * kScreenWidth + x] = static_cast<uint8_t>((v + 4.0) * 31.99);
    }
  }

  // A smooth ring of colours (6-bit register values), then its RGB and HSV forms.
  uint8_t colours[768];
  for (int i = 0; i < 256; ++i) {
    const double a = i * 6.283185307179586 / 256.0;
    colours[i * 3 + 0] = static_cast<uint8_t>(31.5 + 31.5 * std::sin(a));
    colours[i * 3 + 1] = static_cast<uint8_t>(31.5 + 31.5 * std::sin(a + 2.0944));
    colours[i * 3 + 2] = static_cast<uint8_t>(31.5 + 31.5 * std::sin(a + 4.1888));
  }
  palette.SetPalette(colours);
  palette.PaletteToRgb();
  palette.RgbToHsvAll();

  SetVideoMode(0x101);           // 640 x 480, 256 colours
  InstallKeyboard();             // KeyState[] follows the keys; Esc ends the loop
  palette.ShiftVariation(-1.0);  // every colour black, before the first picture
  PresentBackBuffer(&screen);

  // The loop: turn the hue 3 degrees a frame; for the first frames also brighten.
  // Stored hues are kept within one turn, so the colours never stop turning.
  while (vunt::NextFrame()) {
    if (vunt::FrameNumber() <= kFadeFrames) palette.ShiftVariation(1.0 / kFadeFrames);
    palette.ShiftHue(3);
    for (int i = 0; i < 256; ++i)
      if (palette.Hue[i] > 360.0) palette.Hue[i] -= 360.0;
  }

  // Esc: darken back to black while the colours keep turning.
  for (int i = 0; i < kFadeFrames; ++i) {
    palette.ShiftVariation(-1.0 / kFadeFrames);
    palette.ShiftHue(3);
    WaitForTick();
  }
  return 0;  // vunt::Start's shutdown: timer, keyboard, window
}
