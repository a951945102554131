#include "host/web/web_page.h"

#include <emscripten.h>

#include "host/web/web_host.h"

namespace host {

void RestoreSavedSettings() {
  // clang-format off
  EM_ASM({
    var saved = UTF8ToString($0) + '/PIM.CFG';
    if (FS.analyzePath(saved).exists) FS.writeFile('PIM.CFG', FS.readFile(saved));
  }, kSavedDir);
  // clang-format on
}

void ReportFrameToPage(const PageFrame& f) {
  EM_ASM(Module.pimReportFrame($0, $1, $2, $3, $4, $5, $6, $7), f.frame, f.position, f.pattern, f.row,
         f.stage, f.revealStep, f.glitch ? 1 : 0, f.busyMs);
}

double PageStartSeconds() {
  // clang-format off
  return EM_ASM_DOUBLE({
    var match = /(?:^#|&)t=([^&]*)/.exec(location.hash);
    if (!match) return -1;
    // A lone '%' or a cut escape is no time either: noted below, not thrown.
    var seconds = NaN;
    try { seconds = Number(decodeURIComponent(match[1])); } catch (e) {}
    if (match[1].length == 0 || !isFinite(seconds) || seconds < 0) {
      console.warn('#t=' + match[1] + ': not a time in seconds (such as 12.5); starting at the start');
      return -1;
    }
    return seconds;
  });
  // clang-format on
}

bool PageHoldsFrame() {
  return EM_ASM_INT({ return Module.pimHold && Module.pimHold(Module.pimFrame) ? 1 : 0; }) != 0;
}

}  // namespace host
