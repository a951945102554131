// Text mode under the SDL host: whether mode 3 is set, and, when the window shows
// it (no usable terminal), its drawing: the console font's glyphs, the text
// renderer and the 720x400 pixels it draws the PC's text screen into, with what
// the program prints relayed onto that screen. The window uploads and shows the
// pixels; this object never touches SDL's video. It also remembers when text mode
// came back and whether anything was printed since, for the window's last wait
// before it closes.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/draw/text_glyphs.h"
#include "host/draw/text_renderer.h"

namespace host {

class SdlTextScreen {
 public:
  static constexpr int kWidth = TextRenderer::kWidth, kHeight = TextRenderer::kHeight;

  SdlTextScreen() = default;
  SdlTextScreen(const SdlTextScreen&) = delete;  // the renderer holds the glyphs' address
  SdlTextScreen& operator=(const SdlTextScreen&) = delete;

  // Text mode drawn in the window from now on: false with the reason when the
  // console fonts cannot be read.
  bool SetUpInWindow(std::string* error);
  bool InWindow() const { return inWindow_; }

  // Mode 3 set (the PC starts in it), or a graphics mode.
  void SetMode(bool text);
  bool TextMode() const { return textMode_; }
  // The window shows the text screen now (rather than display memory).
  bool Shown() const { return inWindow_ && textMode_; }

  // What the program printed since the last call, onto the PC's text screen.
  void TakeConsoleOutput();
  // Something was printed since text mode last came back.
  bool PrintedSinceTextMode() const { return printedInText_; }
  // An SDL event's timestamp falls after text mode last came back.
  bool SinceTextMode(Uint32 timestamp) const { return SDL_TICKS_PASSED(timestamp, textSinceTicks_); }

  // Draws the cells that changed (all after Invalidate) into Pixels() and returns
  // where they are. Only while InWindow().
  DirtyRect Draw();
  void Invalidate() {
    if (renderer_) renderer_->Invalidate();
  }
  // kWidth x kHeight ARGB pixels, kWidth to a row.
  uint32_t* Pixels() { return pixels_.data(); }

 private:
  bool inWindow_ = false;
  bool textMode_ = true;
  bool printedInText_ = false;  // console output landed on the text screen since mode 3
  Uint32 textSinceTicks_ = 0;   // SDL_GetTicks() when text mode last came back
  TextGlyphs glyphs_;
  std::unique_ptr<TextRenderer> renderer_;
  std::vector<uint32_t> pixels_;
};

}  // namespace host
