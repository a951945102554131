// What the start does differently on each platform. CMake builds one of the two:
// desktop/start_desktop.cpp (console relay, stop signals, frame dumps) or web/start_web.cpp (a
// page, which has no files of its own and gets no signals).
#pragma once
#include <cstdint>

#include "pc/host.h"

namespace vunt::platform {

// The host is installed; the machine is not powered on yet.
void HostInstalled(pc::Host& host);
// The exit handler is registered; the program's own code runs next.
void Started(const char* programName);
// vunt::NextFrame ends frame `frame` (from 1), before its wait.
void FrameEnded(uint32_t frame, const char* programName);
// At exit, after the host's Finish and before the host goes.
void Finishing();
// vunt::ExitStatus: the exit code after checking that standard output took what was
// printed, and naming a stop signal that ended the run.
int ExitStatus(int code, const char* programName);

}  // namespace vunt::platform
