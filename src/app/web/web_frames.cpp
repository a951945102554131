// The intro's frames in the page: each one reported with its figures, and held while
// the page asks (see host/web/page/page.js).
#include "app/intro_frames.h"
#include "host/web/web_page.h"
#include "intro/intro_driver.h"
#include "intro/timeline.h"
#include "music/music.h"
#include "pc/clock.h"
#include "pc/host.h"

namespace app {
namespace {

void OnFrame(uint32_t frame) {
  if (pc::FastRunning()) return;  // a seek's re-run: nothing of it is shown
  // The work of this frame: from the end of the last wait to now.
  const double busyMs = static_cast<double>(pc::Now() - pc::CurrentHost().LastWakeTime()) / 1e6;
  host::ReportFrameToPage({frame, currentStatus.position, currentStatus.pattern, currentStatus.row, Stage,
                           RevealStep, GlitchOn, busyMs});
  // Held: the canvas keeps this frame (the music goes on) until the page lets go.
  while (host::PageHoldsFrame()) pc::Idle();
}

}  // namespace

void WatchIntroFrames() { SetFrameHook(OnFrame); }
bool FinishIntroFrames() { return true; }

}  // namespace app
