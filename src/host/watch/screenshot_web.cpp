// The page's screenshot: the same picture as the desktop's (display memory with its
// colour table, or the text screen as drawn), handed to the page as a download
// (Module.pimSaveScreenshot in page.js), which numbers the names and keeps the
// count between visits since it cannot see the visitor's download folder.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "host/sdl/text_glyphs.h"
#include "host/sdl/text_renderer.h"
#include "host/watch/screenshot.h"
#include "host/web/page_png.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host::watch {
namespace {

std::vector<uint8_t> GraphicsPng() {
  pc::FlushWindow();
  const uint8_t* table = pc::ColourTable();
  uint8_t palette[256 * 3];
  // The DAC's 6-bit levels widened to 8 bits as the desktop's screenshots do.
  for (int i = 0; i < 256 * 3; ++i) palette[i] = static_cast<uint8_t>((table[i] << 2) | (table[i] >> 4));
  return PalettePng(pc::DisplayMemory(), pc::kScreenWidth, pc::kScreenHeight, pc::kScreenWidth, palette);
}

std::vector<uint8_t> TextPng(std::string* error) {
  static TextGlyphs glyphs;
  static bool loaded = false;
  if (!loaded && !LoadTextGlyphs(&glyphs, error)) return {};
  loaded = true;
  auto renderer = std::make_unique<TextRenderer>(glyphs);
  std::vector<uint32_t> argb(TextRenderer::kWidth * TextRenderer::kHeight);
  const pc::Nanoseconds now = pc::Now();
  renderer->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now), TextRenderer::CursorPhaseOn(now), argb.data(),
                 TextRenderer::kWidth);
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
  }
  return RgbPng(rgb.data(), TextRenderer::kWidth, TextRenderer::kHeight);
}

}  // namespace

bool SaveScreenshot(const std::string& /*folder*/, std::string* saved, std::string* error) {
  const std::vector<uint8_t> png = pc::GraphicsMode() ? GraphicsPng() : TextPng(error);
  if (png.empty()) {
    if (error->empty()) *error = "cannot encode the picture";
    return false;
  }
  char name[64] = "";
  // clang-format off
  EM_ASM({
    var name = Module.pimSaveScreenshot ? Module.pimSaveScreenshot(HEAPU8.slice($0, $0 + $1)) : "";
    if (name) stringToUTF8(name, $2, $3);
  }, png.data(), png.size(), name, sizeof name);
  // clang-format on
  if (!name[0]) {
    *error = "the page offers no download";
    return false;
  }
  *saved = name;
  return true;
}

}  // namespace host::watch
