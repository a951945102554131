// The start's parts in a browser page: the page has no files of its own, so the
// programs' generated files are written first; it gets no signals, and its standard
// output needs no relay (host/web/web_console.cpp).
#include "start/platform.h"
#include "start/web_files.h"

namespace vunt::platform {

void HostInstalled(pc::Host& /*host*/) {}

void Started(const char* programName) { PrepareWebFiles(programName); }

void FrameEnded(uint32_t /*frame*/, const char* /*programName*/) {}

void Finishing() {}

// A page has no standard output to fill and gets no signals.
int ExitStatus(int code, const char* /*programName*/) { return code; }

}  // namespace vunt::platform
