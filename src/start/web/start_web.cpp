// The start's parts in a browser page: the page has no files of its own, so the
// programs' generated files are written first; it gets no signals, and its standard
// output needs no relay (os/web/console_relay.cpp). The address's `#t=` is the start
// time, and the page's controls reach the watcher through the functions below.
#include "host/watch/notices.h"
#include "host/watch/seek_request.h"
#include "host/watch/watch_keys.h"
#include "host/web/web_page.h"
#include "kit/kit.h"
#include "pc/clock.h"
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

// For the page's controls (page.js calls them through Module.ccall or
// Module._vunt_...); each acts as the watcher's key would.
//   int vunt_seek(double seconds): to that many seconds from the start of the
//     graphics part (the next wait of the program gets there); 0 when the running
//     program offers no seeking (or none is running yet).
//   int vunt_seek_by(double seconds): as many seconds on (negative: back), as the
//     arrows do; 0 as above.
//   void vunt_pause(int paused): 1 pauses, 0 resumes (as Space; nothing when
//     already so).
//   void vunt_step(int frames): +1 one frame tick on, -1 one back (paused).
//   const double* vunt_status(void): six numbers, valid until the next call: the
//     position in seconds, the length in seconds (-1 when not known), paused (0/1),
//     the music's order position and row as heard (0 before the music plays), and
//     seekable (0/1). Read them as Module.HEAPF64[(pointer >> 3) + i].
#define VUNT_EXPORT extern "C" __attribute__((used))

VUNT_EXPORT int vunt_seek(double seconds) {
  return host::watch::RequestSeek({host::watch::SeekRequest::kTo, seconds < 0 ? 0 : seconds}) ? 1 : 0;
}

VUNT_EXPORT int vunt_seek_by(double seconds) {
  return host::watch::RequestSeek({host::watch::SeekRequest::kBy, seconds}) ? 1 : 0;
}

VUNT_EXPORT void vunt_pause(int paused) {
  if ((paused != 0) != pc::TimePaused()) host::watch::Run(host::watch::Action::kPause);
}

VUNT_EXPORT void vunt_step(int frames) {
  host::watch::Run(frames < 0 ? host::watch::Action::kStepBack : host::watch::Action::kStepForward);
}

VUNT_EXPORT const double* vunt_status() {
  static double status[6];
  kit::PlayStatus music{};
  kit::GetPlayStatus(&music);
  status[0] = host::watch::GraphicsSeconds();
  status[1] = host::watch::ProgramLength();
  status[2] = pc::TimePaused() ? 1 : 0;
  status[3] = music.position;
  status[4] = music.row;
  status[5] = host::watch::Seekable() ? 1 : 0;
  return status;
}
