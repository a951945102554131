#include <emscripten.h>

#include "start/web_files.h"
#include "host/web/web_host.h"
#include "intro/intro_driver.h"
#include "intro/timeline.h"
#include "music/music.h"
#include "pc/host.h"

namespace app {
namespace {

void OnFrame(uint32_t frame) {
  auto* web = dynamic_cast<host::WebHost*>(&pc::CurrentHost());
  // The work of this frame: from the end of the last wait to now.
  const double busyMs = web ? static_cast<double>(pc::Now() - web->LastWakeTime()) / 1e6 : 0;
  // The page keeps the figures (Module.pimFrame); see host/web/page/page.js.
  EM_ASM(Module.pimReportFrame($0, $1, $2, $3, $4, $5, $6, $7), frame, currentStatus.position,
         currentStatus.pattern, currentStatus.row, Stage, RevealStep, GlitchOn ? 1 : 0, busyMs);
  // Held: the canvas keeps this frame (the music goes on) until the page lets go.
  while (EM_ASM_INT({ return Module.pimHold && Module.pimHold(Module.pimFrame) ? 1 : 0; })) pc::Idle();
}

}  // namespace

void ReportFramesToPage() { SetFrameHook(OnFrame); }

}  // namespace app
