// make_assets OUTDIR: writes the intro's module "VUNT.XM" and picture "ZOK.PCX" into
// OUTDIR. A file that is already there is left as it is: a user's own music or
// picture takes the place of ours.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/picture.h"
#include "assets/tune.h"
#include "formats/pcx.h"
#include "formats/xm.h"

namespace {

enum class Outcome { kWritten, kKept, kFailed };

// Creates the file only if it does not exist yet ("x": exclusive create), so a file
// that appears meanwhile is not overwritten either. A half-written file is removed.
Outcome WriteNew(const std::filesystem::path& path, const std::function<std::vector<uint8_t>()>& make) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return Outcome::kKept;
  const std::vector<uint8_t> bytes = make();
  FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) {
    if (errno == EEXIST) return Outcome::kKept;
    std::fprintf(stderr, "make_assets: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return Outcome::kFailed;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
    std::filesystem::remove(path, ec);
    return Outcome::kFailed;
  }
  return Outcome::kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "make_assets: %s is not a directory\n", argv[1]);
    return 1;
  }
  struct Asset {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
  };
  const Asset assets[] = {
      {"VUNT.XM", [] { return formats::WriteXm(assets::ComposeTune()); }},
      {"ZOK.PCX",
       [] {
         const assets::Picture p = assets::PaintPicture();
         return formats::WritePcx(assets::kPictureWidth, assets::kPictureHeight, p.pixels, p.palette);
       }},
  };
  int status = 0;
  for (const Asset& a : assets) {
    switch (WriteNew(dir / a.name, a.make)) {
      case Outcome::kWritten:
        std::printf("make_assets: wrote %s\n", (dir / a.name).c_str());
        break;
      case Outcome::kKept:
        std::printf("make_assets: kept existing %s\n", (dir / a.name).c_str());
        break;
      case Outcome::kFailed:
        status = 1;
        break;
    }
  }
  return status;
}
