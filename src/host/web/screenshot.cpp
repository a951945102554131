// The page's screenshot: the same picture as the desktop's (display memory with its
// colour table, or the text screen as drawn), handed to the page as a download
// (Module.pimSaveScreenshot, page_storage.js), which numbers the names and keeps the
// count between visits since it cannot see the visitor's download folder.
#include <emscripten.h>

#include <vector>

#include "host/draw/screen_png.h"
#include "host/watch/screenshot.h"
#include "pc/vga.h"

namespace host::watch {

bool SaveScreenshot(const std::string& /*folder*/, std::string* saved, std::string* error) {
  const std::vector<uint8_t> png = pc::GraphicsMode() ? GraphicsScreenPng() : TextScreenPng(error);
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
