// Deterministic-run diagnostics of the intro, chosen by environment variables:
//   PIM_FRAME_LOG=<file>     one line per frame: frame FrameTick position pattern row
//                            Stage RevealStep GlitchOn
//   PIM_DUMP_FRAMES, PIM_DUMP_DIR   frames saved as pictures (app/frame_dumps.h),
//                            numbered as the intro counts its frames
#pragma once

namespace app {
void SetUpFrameLog();
}
