// The start's parts in a browser page: the page has no files of its own, so the
// programs' generated files are written first; it gets no signals, and its standard
// output needs no relay (os/web/console_relay.cpp). The address's `#t=` is the start
// time, and the page's controls reach the watcher through the functions below.
#include "host/watch/notices.h"
#include "host/watch/seek_request.h"
#include "host/watch/volume.h"
#include "host/watch/watch_keys.h"
#include "host/web/web_page.h"
#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/vga.h"
#include "start/platform.h"
#include "start/start.h"
#include "start/web/web_files.h"

namespace vunt::platform {

void HostInstalled(pc::Host& /*host*/) {}

void Started(const char* programName) {
  PrepareWebFiles(programName);
  const double start = host::PageStartSeconds();
  if (start >= 0) SetStartTime(start);
}

void FrameEnded(uint32_t /*frame*/, const char* /*programName*/) {}

void Finishing() {}

// A page has no standard output to fill and gets no signals.
int ExitStatus(int code, const char* /*programName*/) { return code; }

}  // namespace vunt::platform

// The page's calls beside the start (PIM_PAGE_CALL, host/web/web_page.h; the rest
// are in host/web/page_controls.cpp). Each acts as the watcher's key would.

// To that many seconds from the start of the graphics part (the next wait of the
// program gets there); 0 when the running program offers no seeking (or none is
// running yet).
PIM_PAGE_CALL int vunt_seek(double seconds) {
  return host::watch::RequestSeek({host::watch::SeekRequest::kTo, seconds < 0 ? 0 : seconds}) ? 1 : 0;
}

// As many seconds on (negative: back), as the arrows do; 0 as above.
PIM_PAGE_CALL int vunt_seek_by(double seconds) {
  return host::watch::RequestSeek({host::watch::SeekRequest::kBy, seconds}) ? 1 : 0;
}

// 1 pauses, 0 resumes (as Space; nothing when already so).
PIM_PAGE_CALL void vunt_pause(int paused) {
  if ((paused != 0) != pc::TimePaused()) host::watch::Run(host::watch::Action::kPause);
}

// +1 one frame tick on, -1 one back (paused).
PIM_PAGE_CALL void vunt_step(int frames) {
  host::watch::Run(frames < 0 ? host::watch::Action::kStepBack : host::watch::Action::kStepForward);
}

// Everything the page shows of the program, read after each frame and on the page's
// own clock: a pointer to nine numbers, valid until the next call, read as
// Module.HEAPF64[(pointer >> 3) + i] (by readStatus in page/page_bar.js, the page's
// one reader):
//   0 the position: seconds since the graphics part began
//   1 the length in seconds (-1 when not known)
//   2 paused (0/1)
//   3 the music's order position as heard (0 before the music plays)
//   4 the music's row as heard (0 before the music plays)
//   5 seekable (0/1)
//   6 a graphics mode shown (0/1)
//   7 the volume (percent)
//   8 muted (0/1)
PIM_PAGE_CALL const double* vunt_status() {
  static double status[9];
  kit::PlayStatus music{};
  kit::GetPlayStatus(&music);
  status[0] = host::watch::GraphicsSeconds();
  status[1] = host::watch::ProgramLength();
  status[2] = pc::TimePaused() ? 1 : 0;
  status[3] = music.position;
  status[4] = music.row;
  status[5] = host::watch::Seekable() ? 1 : 0;
  status[6] = pc::GraphicsMode() ? 1 : 0;
  status[7] = host::watch::Volume();
  status[8] = host::watch::Muted() ? 1 : 0;
  return status;
}
