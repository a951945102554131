// What the page's control bar calls: the watcher's own actions, as its keys run
// them (host/watch), so that the bar, the keys and the notices never disagree.
// The seek, the frame steps and the status with the length and the music's row are
// exported beside the start (start/web/start_web.cpp).
#include "host/web/page_controls.h"

#include <emscripten.h>

#include "host/watch/notices.h"
#include "host/watch/volume.h"
#include "host/watch/watch_keys.h"
#include "pc/clock.h"
#include "pc/vga.h"

extern "C" {

// Pause or resume. A click or a button is the watcher's own, never a key the
// program reads, so no program key can stand in the way; only the set-up screen
// and other text screens keep running (nothing there follows the time).
EMSCRIPTEN_KEEPALIVE void vunt_toggle_pause() {
  if (pc::GraphicsMode() || pc::TimePaused()) host::watch::Run(host::watch::Action::kPause);
}

EMSCRIPTEN_KEEPALIVE void vunt_set_volume(int percent) { host::watch::SetVolume(percent); }

EMSCRIPTEN_KEEPALIVE void vunt_set_muted(int muted) { host::watch::SetMuted(muted != 0); }

// The screenshot goes the way of the F12 key: the page's download, and the notice.
EMSCRIPTEN_KEEPALIVE void vunt_screenshot() { host::watch::Run(host::watch::Action::kScreenshot); }

// The state the bar shows, read by the page after each frame and on its own clock:
// seconds since the graphics part began, paused, a graphics mode shown, the volume
// (percent) and mute. A pointer to five doubles, valid until the next call.
EMSCRIPTEN_KEEPALIVE const double* vunt_page_status() {
  static double status[5];
  status[0] = host::watch::GraphicsSeconds();
  status[1] = pc::TimePaused() ? 1 : 0;
  status[2] = pc::GraphicsMode() ? 1 : 0;
  status[3] = host::watch::Volume();
  status[4] = host::watch::Muted() ? 1 : 0;
  return status;
}

}  // extern "C"

namespace host {

void StartPageControls() {
  EM_ASM({
    if (Module.pimControlsReady) Module.pimControlsReady();
  });
}

}  // namespace host
