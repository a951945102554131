/*
 * Generates the intro's music and picture files and writes each one only when needed. Every
 * asset's bytes come from a lambda, so an asset that is kept is never generated. WriteNew decides
 * between keeping, creating and failing, and creates with exclusive mode. A failed asset does not
 * stop the loop, so the other asset is still tried. The caller learns the overall result from the
 * returned flag.
 */
#include "assets/asset_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/formats/pcx.h"
#include "assets/formats/xm.h"
#include "assets/picture.h"
#include "assets/tune.h"

namespace assets {
namespace {

enum class Outcome { kWritten, kKept, kFailed };

// Creates the file only if it does not exist yet ("x": exclusive create), so a file
// that appears meanwhile is not overwritten either. A half-written file is removed.
Outcome WriteNew(const std::filesystem::path& path, Existing existing, const char* program,
                 const std::function<std::vector<uint8_t>()>& make) {
  std::error_code ec;
  // Replacing removes the old file first, so the check and the exclusive create below then treat
  // it as new; the error_code overload does not throw.
  if (existing == Existing::kReplace) std::filesystem::remove(path, ec);
  // On an error, exists returns false, and fopen below then reports the real problem.
  if (std::filesystem::exists(path, ec)) return Outcome::kKept;
  // The bytes are made before the file is opened, so a generator that throws leaves no empty file
  // behind.
  const std::vector<uint8_t> bytes = make();
  FILE* f = std::fopen(path.string().c_str(), "wbx");
  if (!f) {
    // The file appeared between the check and the create; it is kept like any existing file.
    if (errno == EEXIST) return Outcome::kKept;
    std::fprintf(stderr, "%s: cannot create %s: %s\n", program, path.string().c_str(), std::strerror(errno));
    return Outcome::kFailed;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked too, because buffered data may fail to write only when it is flushed.
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.string().c_str());
    // A partial file is removed so that a later run with kKeep does not keep it as a user's own
    // file.
    std::filesystem::remove(path, ec);
    return Outcome::kFailed;
  }
  return Outcome::kWritten;
}

}  // namespace

bool WriteIntroAssets(const std::filesystem::path& dir, Existing existing, const char* program,
                      bool verbose) {
  struct Asset {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
  };
  const Asset assets[] = {
      {"VUNT.XM", [] { return formats::WriteXm(ComposeTune()); }},
      {"ZOK.PCX",
       [] {
         const Picture p = PaintPicture();
         return formats::WritePcx(kPictureWidth, kPictureHeight, p.pixels, p.palette);
       }},
  };
  bool ok = true;
  for (const Asset& a : assets) {
    switch (WriteNew(dir / a.name, existing, program, a.make)) {
      case Outcome::kWritten:
        if (verbose) std::printf("%s: wrote %s\n", program, (dir / a.name).string().c_str());
        break;
      case Outcome::kKept:
        if (verbose) std::printf("%s: kept existing %s\n", program, (dir / a.name).string().c_str());
        break;
      // The other assets are still written; only the overall result records the failure.
      case Outcome::kFailed: ok = false; break;
    }
  }
  return ok;
}

}  // namespace assets
