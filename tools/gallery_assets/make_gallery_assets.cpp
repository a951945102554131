// make_gallery_assets OUTDIR: writes the gallery's cursor "CURSOR.PCX" (32 x 32,
// an arrow in the gallery's cursor colours, 0 transparent) into OUTDIR. A file
// that is already there is left as it is, so a user's own cursor takes its place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "assets/cursor_image.h"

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
  const std::vector<uint8_t> bytes = gallery_assets::CursorPcx();
  // "x": never replace a file that appeared meanwhile; a half-written file goes.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    if (errno == EEXIST) return 0;
    std::fprintf(stderr, "make_gallery_assets: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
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
