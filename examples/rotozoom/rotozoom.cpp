// Rotozoomer: a 256 x 256 texture, turned and zoomed about the screen's centre by the
// affine texture mapper, 640 x 480 pixels a frame. Esc ends it.
#include <cmath>
#include <cstdint>
#include <vector>

#include <vunt/start/start.h>
#include <vunt/effects/texture_mapper.h>
#include <vunt/input/keyboard.h>
#include <vunt/memory/mem_object.h>
#include <vunt/video/colour_registers.h>
#include <vunt/video/vesa_display.h>

int main() {
  vunt::Start("rotozoom");

  MemObject screen(kScreenBytes);
  if (screen.MEMData == nullptr) return 2;  // already reported

  // The texture: rings around its centre crossed by a checkerboard, colours 0..255.
  std::vector<uint8_t> texture(256 * 256);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const int ring = static_cast<int>(std::hypot(u - 128, v - 128)) * 4;
      const int check = ((u >> 5) ^ (v >> 5)) & 1;
      texture[v * 256 + u] = static_cast<uint8_t>((ring & 127) + check * 128);
    }
  }

  SetVideoMode(0x101);
  // Two ramps: 0..127 blue to white, 128..255 dark red to yellow (6-bit values).
  for (int i = 0; i < 128; ++i) {
    SetDacEntry(i, i / 2, i / 2, 20 + i * 43 / 127);
    SetDacEntry(128 + i, 20 + i * 43 / 127, i / 2, 0);
  }
  InstallKeyboard();

  do {
    const double t = vunt::FrameNumber() / 70.0;  // seconds at the 70 Hz frame tick
    const double angle = t * 0.7;
    const double zoom = 1.2 + 0.9 * std::sin(t * 0.9);  // texels per pixel
    // One step to the right and one step down, in 16.16 texels.
    const auto du = static_cast<int32_t>(std::cos(angle) * zoom * 65536);
    const auto dv = static_cast<int32_t>(std::sin(angle) * zoom * 65536);
    const int32_t eu = -dv, ev = du;
    // The screen's centre (320, 240) shows the texture's centre (128, 128).
    const int32_t u0 = (128 << 16) - 320 * du - 240 * eu;
    const int32_t v0 = (128 << 16) - 320 * dv - 240 * ev;
    // 80 x 60 blocks of 8 x 8 pixels cover the screen; rows are 640 bytes apart.
    AffineMapArea(screen.MEMData, texture.data(), u0, v0, du, dv, eu, ev, 80, 60, kScreenWidth,
                  kCombineReplace, 0);
    PresentBackBuffer(&screen);
  } while (vunt::NextFrame());
  return 0;
}
