// Deterministic-run diagnostics, chosen by environment variables:
//   PIM_FRAME_LOG=<file>     one line per frame: frame FrameTick position pattern row
//                            Stage RevealStep GlitchOn
//   PIM_DUMP_FRAMES=<n,n,..> frames to save as PNG (palette image: the pixels'
//                            colour numbers and the colour table)
//   PIM_DUMP_DIR=<dir>       where the dumps go (default: the working directory),
//                            named frame-<n>.png
#pragma once

namespace app {
void SetUpFrameLog();
}
