// make_assets OUTDIR: writes the intro's module "VUNT.XM" and picture "ZOK.PCX" into
// OUTDIR. A file that is already there is left as it is: a user's own music or
// picture takes the place of ours.
#include <cstdio>
#include <filesystem>

#include "assets/asset_files.h"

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
  return assets::WriteIntroAssets(dir, assets::Existing::kKeep, "make_assets", true) ? 0 : 1;
}
