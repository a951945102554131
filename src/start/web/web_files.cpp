#include "start/web/web_files.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/asset_files.h"
#include "assets/cursor_image.h"
#include "host/web/web_page.h"
#include "start/start.h"

namespace vunt {
namespace {

bool WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

void PrepareWebFiles(const char* programName) {
  // The music and picture are made here by the same code as make_assets: fresh on
  // every start, so a newer page never runs with older files.
  if (!assets::WriteIntroAssets(".", assets::Existing::kReplace, programName, false) ||
      !WriteFile("CURSOR.PCX", gallery_assets::CursorPcx())) {
    std::fprintf(stderr, "%s: cannot write the generated files in the page's memory\n", programName);
    std::exit(kExitNoPageFiles);
  }
  host::RestoreSavedSettings();
}

}  // namespace vunt
