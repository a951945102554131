/*
 * Encodes the current screen into a PNG in memory, as 8-bit colour numbers with their table in
 * graphics mode or as RGB for text, then writes it through SafeFile under the first free VUNT-NNNN
 * name. The next number and its folder persist between calls, so later saves skip names already
 * found taken.
 */
#include "host/watch/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/screen_png.h"
#include "host/watch/text_picture.h"
#include "pc/display.h"
#include "pc/safe_file.h"
#include "pc/vga.h"

namespace host::watch {
namespace {

// Names are tried from here on; a name found taken moves it on for the next time.
// Another folder starts again at 1.
int g_nextNumber = 1;
std::string g_numberedFolder;
constexpr int kMaxNumber = 9999;

bool Encode(png_image& image, const void* pixels, int stride, const void* colourMap,
            std::vector<uint8_t>* png, std::string* error) {
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only measures; the second writes, and the size is then trimmed
  // to what it wrote.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, colourMap)) {
    *error = std::string("cannot encode the picture: ") + image.message;
    return false;
  }
  png->resize(size);
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, pixels, stride, colourMap)) {
    *error = std::string("cannot encode the picture: ") + image.message;
    return false;
  }
  png->resize(size);
  return true;
}

// Display memory as a palette image: colour numbers and the colour table, 8 bits.
bool EncodeGraphics(std::vector<uint8_t>* png, std::string* error) {
  uint8_t colourMap[256 * 3];
  png_image image = ScreenPngImage(colourMap);
  // One byte per pixel, so the stride in bytes is the screen width.
  return Encode(image, pc::DisplayMemory(), pc::kScreenWidth, colourMap, png, error);
}

// The text screen as the window draws it, 720x400 RGB.
bool EncodeText(std::vector<uint8_t>* png, std::string* error) {
  const std::vector<uint8_t> rgb = TextPictureRgb(error);
  if (rgb.empty()) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kTextPictureWidth;
  image.height = kTextPictureHeight;
  image.format = PNG_FORMAT_RGB;
  return Encode(image, rgb.data(), kTextPictureWidth * 3, nullptr, png, error);
}

}  // namespace

bool SaveScreenshot(const std::string& folder, std::string* saved, std::string* error) {
  std::vector<uint8_t> png;
  if (!(pc::GraphicsMode() ? EncodeGraphics(&png, error) : EncodeText(&png, error))) return false;
  if (folder != g_numberedFolder) {
    g_numberedFolder = folder;
    g_nextNumber = 1;
  }
  // A failed Commit with EEXIST means the name is taken, and the loop tries the next; once past
  // 9999 the number stays there, so later saves to this folder fail at once until another folder
  // is given.
  for (; g_nextNumber <= kMaxNumber; ++g_nextNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "VUNT-%04d.png", g_nextNumber);
    const std::string path = folder + "/" + name;
    pc::SafeFile file;
    if (!file.Open(path.c_str())) {
      *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    // Cleared first so that a short write that sets no errno still reports EIO.
    errno = 0;
    if (std::fwrite(png.data(), 1, png.size(), file.File()) != png.size()) {
      *error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
      return false;  // the temporary file goes with `file`
    }
    if (file.Commit(false)) {
      // The next save starts after the name just used.
      ++g_nextNumber;
      *saved = path;
      return true;
    }
    if (errno != EEXIST) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  *error = "every name up to VUNT-9999.png in " + folder + " is taken";
  return false;
}

}  // namespace host::watch
