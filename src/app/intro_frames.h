// What watches the intro's frames; CMake builds one of the two files. In the page
// (web_frames.cpp) each frame is reported to the page, which may hold it. On the
// desktop (frame_log.cpp), deterministic-run diagnostics chosen by environment
// variables:
//   PIM_FRAME_LOG=<file>     one line per frame: frame FrameTick position pattern row
//                            Stage RevealStep GlitchOn
//   PIM_DUMP_FRAMES, PIM_DUMP_DIR   frames saved as pictures (start/frame_dumps.h),
//                            numbered as the intro counts its frames
//   PIM_RETRACE_LOG=<file>   one line per vertical retrace of the graphics mode (what
//                            a monitor showed, virtual time only): retrace time_ns
//                            hash, the hash being 64-bit FNV-1a over the R, G, B bytes
//                            of every pixel as the window shows them, row by row
//   PIM_DUMP_RETRACES=<n,..> retraces to save as PNG (retrace-<n>.png in PIM_DUMP_DIR)
// Each one set to an empty value is off (for PIM_DUMP_DIR: the default).
#pragma once

namespace app {
void WatchIntroFrames();
// Closes what WatchIntroFrames opened; false when a log that was asked for could
// not be written whole (each failure has been reported on standard error). The
// page has nothing to close.
bool FinishIntroFrames();
}  // namespace app
