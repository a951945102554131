// The page's screenshot: the same picture as the desktop's (display memory with its
// colour table, or the text screen as drawn), handed to the page as a download
// (Module.pimSaveScreenshot in page.js), which numbers the names and keeps the
// count between visits since it cannot see the visitor's download folder.
#include <emscripten.h>

#include <vector>

#include "host/watch/screenshot.h"
#include "host/watch/text_picture.h"
#include "host/web/page_png.h"
#include "pc/display.h"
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
  const std::vector<uint8_t> rgb = TextPictureRgb(error);
  if (rgb.empty()) return {};
  return RgbPng(rgb.data(), kTextPictureWidth, kTextPictureHeight);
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
