// make_gallery_assets OUTDIR: writes the gallery's cursor "CURSOR.PCX" (32 x 32,
// an arrow in the gallery's cursor colours, 0 transparent) into OUTDIR. A file
// that is already there is left as it is, so a user's own cursor takes its place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/gallery/ui_colours.h"
#include "formats/pcx.h"

namespace {

// The arrow, tip at the top-left pixel (the hot spot): O outline, W fill, S shade.
// The cursor box shows 19 rows; the image is 32 x 32 like the cursor buffer.
constexpr const char* kArrow[] = {
    "O",
    "OO",
    "OWO",
    "OWWO",
    "OWWWO",
    "OWWWWO",
    "OWWWWWO",
    "OWWWWWWO",
    "OWWWWWWWO",
    "OWWWWWWSSO",
    "OWWWWWSSSSO",
    "OWWWWSOOOOOO",
    "OWWOSSO",
    "OWO.OSSO",
    "OO..OSSO",
    "O....OSSO",
    ".....OSSO",
    "......OO",
};

std::vector<uint8_t> CursorPixels() {
  std::vector<uint8_t> pixels(32 * 32, 0);
  int row = 0;
  for (const char* line : kArrow) {
    for (int column = 0; line[column] != '\0'; ++column) {
      uint8_t colour = 0;
      switch (line[column]) {
        case 'O': colour = gallery::kCursorOutline; break;
        case 'W': colour = gallery::kCursorFill; break;
        case 'S': colour = gallery::kCursorShade; break;
        default: break;
      }
      pixels[row * 32 + column] = colour;
    }
    ++row;
  }
  return pixels;
}

// 8-bit file palette: the gallery's own entries, the rest black.
std::vector<uint8_t> CursorPalette() {
  std::vector<uint8_t> palette(768, 0);
  auto eight = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  for (const gallery::UiEntry& e : gallery::kUiPalette) {
    palette[3 * e.index] = eight(e.red);
    palette[3 * e.index + 1] = eight(e.green);
    palette[3 * e.index + 2] = eight(e.blue);
  }
  return palette;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_gallery_assets OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "make_gallery_assets: %s is not a directory\n", argv[1]);
    return 1;
  }
  const std::filesystem::path path = dir / "CURSOR.PCX";
  if (std::filesystem::exists(path, ec)) return 0;
  const std::vector<uint8_t> bytes = formats::WritePcx(32, 32, CursorPixels(), CursorPalette());
  // "x": never replace a file that appeared meanwhile; a half-written file goes.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    if (errno == EEXIST) return 0;
    std::fprintf(stderr, "make_gallery_assets: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "make_gallery_assets: cannot write %s\n", path.c_str());
    std::filesystem::remove(path, ec);
    return 1;
  }
  return 0;
}
