/*
 * Encodes the current screen as a PNG, taking the graphics or text picture by mode. It saves the
 * PNG in the folder under the first free VUNT-nnnn.png name, writing through SafeFile and
 * committing it. The counter is kept across calls, so later shots skip numbers already used in the
 * same folder.
 */
#include "host/watch/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/draw/screen_png.h"
#include "os/safe_file.h"
#include "pc/display.h"
#include "pc/vga.h"

namespace host::watch {
namespace {

// Names are tried from here on; a name found taken moves it on for the next time.
// Another folder starts again at 1.
int g_nextNumber = 1;
std::string g_numberedFolder;
constexpr int kMaxNumber = 9999;

}  // namespace

bool SaveScreenshot(const std::string& folder, std::string* saved, std::string* error) {
  const std::vector<uint8_t> png = pc::GraphicsMode() ? GraphicsScreenPng() : TextScreenPng(error);
  if (png.empty()) {
    // Only the text encoder is handed error, so an empty reason means the graphics encoder failed
    // silently.
    if (error->empty()) *error = "cannot encode the picture";
    return false;
  }
  if (folder != g_numberedFolder) {
    g_numberedFolder = folder;
    g_nextNumber = 1;
  }
  // A taken name advances g_nextNumber for good. Once it passes 9999, every later call fails at
  // once until another folder is given.
  for (; g_nextNumber <= kMaxNumber; ++g_nextNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "VUNT-%04d.png", g_nextNumber);
    const std::string path = folder + "/" + name;
    os::SafeFile file;
    if (!file.Open(path.c_str())) {
      *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    // errno is cleared so that a short write which sets no errno reports EIO rather than a stale
    // code.
    errno = 0;
    if (std::fwrite(png.data(), 1, png.size(), file.File()) != png.size()) {
      *error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
      return false;  // the temporary file goes with `file`
    }
    // A commit that fails with EEXIST means the name is taken, and the loop tries the next number.
    if (file.Commit(false)) {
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
