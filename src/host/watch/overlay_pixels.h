// The watcher's notices as a small picture for the host to lay over the window:
// console-font text on a dark box, faded by the notice's opacity. Drawn apart from
// display memory so that no frame, dump, screenshot or recording ever holds it.
#pragma once
#include <cstdint>
#include <vector>

#include "host/draw/text_glyphs.h"
#include "host/watch/notices.h"

namespace host::watch {

struct OverlayPixels {
  int width = 0, height = 0;   // 0: nothing to show
  std::vector<uint32_t> argb;  // width * height, 0xAARRGGBB, not premultiplied
};

// Lines of 8x16 glyphs (code page 437) with a margin of kOverlayMargin pixels.
constexpr int kOverlayMargin = 6;
OverlayPixels DrawOverlay(const Shown& shown, const TextGlyphs& glyphs);

}  // namespace host::watch
