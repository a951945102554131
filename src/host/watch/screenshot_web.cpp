// The page has no file of its own to save into, and no PNG library linked: the
// watcher's screenshot says so (the page's own download is still to come).
#include "host/watch/screenshot.h"

namespace host::watch {

bool SaveScreenshot(const std::string& /*folder*/, std::string* /*saved*/, std::string* error) {
  *error = "screenshots are not saved in the page";
  return false;
}

}  // namespace host::watch
