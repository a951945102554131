/*
 * Renders the text screen afresh at 720x400 and packs the 0xAARRGGBB pixels into RGB bytes,
 * dropping alpha.
 */
#include "host/draw/text_picture.h"

#include <memory>

#include "host/draw/text_glyphs.h"
#include "host/draw/text_renderer.h"
#include "pc/clock.h"
#include "pc/text_screen.h"

namespace host {

static_assert(kTextPictureWidth == TextRenderer::kWidth && kTextPictureHeight == TextRenderer::kHeight);

std::vector<uint8_t> TextPictureRgb(std::string* error) {
  static TextGlyphs glyphs;
  static bool loaded = false;
  // The glyphs load once and stay for the process; loaded is set only after success, so a failed
  // load is tried again on the next call.
  if (!loaded && !LoadTextGlyphs(&glyphs, error)) return {};
  loaded = true;
  // A new renderer has never drawn, so Draw paints every cell rather than only the changed ones.
  auto renderer = std::make_unique<TextRenderer>(glyphs);
  std::vector<uint32_t> argb(TextRenderer::kWidth * TextRenderer::kHeight);
  const pc::Nanoseconds now = pc::Now();
  renderer->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now), TextRenderer::CursorPhaseOn(now), argb.data(),
                 TextRenderer::kWidth);
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
  }
  return rgb;
}

}  // namespace host
