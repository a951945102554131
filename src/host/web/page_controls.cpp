// What the page's control bar calls (PIM_PAGE_CALL): the watcher's own actions, as
// its keys run them (host/watch), so that the bar, the keys and the notices never
// disagree. The seek, the frame steps and the status the bar shows (with the music's
// row, which the kit knows) are beside the start (start/web/start_web.cpp).
#include "host/web/page_controls.h"

#include <emscripten.h>

#include "host/watch/volume.h"
#include "host/watch/watch_keys.h"
#include "host/web/web_page.h"
#include "pc/clock.h"
#include "pc/vga.h"

// Pause or resume. A click or a button is the watcher's own, never a key the
// program reads, so no program key can stand in the way; only the set-up screen
// and other text screens keep running (nothing there follows the time).
PIM_PAGE_CALL void vunt_toggle_pause() {
  if (pc::GraphicsMode() || pc::TimePaused()) host::watch::Run(host::watch::Action::kPause);
}

PIM_PAGE_CALL void vunt_set_volume(int percent) { host::watch::SetVolume(percent); }

PIM_PAGE_CALL void vunt_set_muted(int muted) { host::watch::SetMuted(muted != 0); }

// The screenshot goes the way of the F12 key: the page's download, and the notice.
PIM_PAGE_CALL void vunt_screenshot() { host::watch::Run(host::watch::Action::kScreenshot); }

namespace host {

void StartPageControls() {
  EM_ASM({
    if (Module.pimControlsReady) Module.pimControlsReady();
  });
}

}  // namespace host
