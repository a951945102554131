// Deterministic-run diagnostics, chosen by environment variables:
//   PIM_FRAME_LOG=<file>     one line per frame: frame FrameTick position pattern row
//                            Stage RevealStep GlitchOn
//   PIM_DUMP_FRAMES=<n,n,..> frames to save as PNG (palette image: the pixels'
//                            colour numbers and the colour table)
//   PIM_DUMP_DIR=<dir>       where the dumps go (default: the working directory),
//                            named frame-<n>.png
//   PIM_RETRACE_LOG=<file>   one line per vertical retrace of the graphics mode (what
//                            a monitor showed, virtual time only): retrace time_ns
//                            hash, the hash being 64-bit FNV-1a over the R, G, B bytes
//                            of every pixel as the window shows them, row by row
//   PIM_DUMP_RETRACES=<n,..> retraces to save as PNG (retrace-<n>.png in PIM_DUMP_DIR)
#pragma once

namespace app {
void SetUpFrameLog();
}
