#include "host/sdl/sdl_text_screen.h"

#include "os/console_relay.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/text_screen.h"

namespace host {

bool SdlTextScreen::SetUpInWindow(std::string* error) {
  if (!LoadTextGlyphs(&glyphs_, error)) return false;
  inWindow_ = true;
  renderer_ = std::make_unique<TextRenderer>(glyphs_);
  pixels_.assign(kWidth * kHeight, 0xFF000000u);
  return true;
}

void SdlTextScreen::SetMode(bool text) {
  textMode_ = text;
  if (textMode_) {
    printedInText_ = false;
    textSinceTicks_ = SDL_GetTicks();
  }
}

void SdlTextScreen::TakeConsoleOutput() {
  const std::string text = os::TakeRelayedText();
  if (text.empty()) return;
  // An error can come before anything ran on the machine: its text screen must be
  // the one it starts with (grey on black), not blank memory.
  pc::EnsurePoweredOn("the text screen (a message shown in the window)");
  pc::WriteTeletype(text.data(), text.size());
  if (textMode_) printedInText_ = true;
}

DirtyRect SdlTextScreen::Draw() {
  const pc::Nanoseconds now = pc::Now();
  return renderer_->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now), TextRenderer::CursorPhaseOn(now),
                         pixels_.data(), kWidth);
}

}  // namespace host
