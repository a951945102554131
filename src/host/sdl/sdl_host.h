// The desktop host (PIM_HOST=sdl, the default when a display exists).
//
// Supports: a window (the mode's size: 640x480 graphics, 720x400 text shown at 4:3;
// scaled by the chosen mode, resizable, the close button acts as Esc);
// keys as set-1 scan codes with typematic repeat; the pointer for the mouse driver;
// audio through an SDL audio device. Text mode is shown in the terminal when there
// is a usable one (standard input and output a terminal of at least 80x25; the
// window then exists only while a graphics mode is set), otherwise drawn in the
// window from a console font, which then exists from the start and changes size
// with the mode; what the program prints lands on that text screen, and at the end
// the window stays until a key, a click or the close button.
// The watcher's keys (pause, step, screenshot, volume; host/watch/) are taken before
// the program's keyboard, under its rules, and its notices drawn over the picture.
// Limits: no display (SDL falls back to its off-screen driver) means no host: Start
// fails.
// Environment: PIM_TEXT=window or terminal overrides where text mode goes; PIM_FONT
// names another 8x16 PSF font; PIM_PRESENT (below). SDL reads SDL_VIDEODRIVER,
// SDL_AUDIODRIVER, DISPLAY and WAYLAND_DISPLAY.
//
// Frames reach the window one of two ways. Where OpenGL runs on a GPU, through an
// SDL renderer: streaming textures scaled by the GPU. Where the only OpenGL is a
// software rasteriser (llvmpipe, softpipe, swrast: no /dev/dri render node, or a
// virtual X server), through the plain window surface with SDL's framebuffer
// acceleration off: a graphics frame is converted straight into the window (text
// and other window sizes are blitted, scaled on the CPU), which costs a third of
// the CPU and a quarter of the memory of drawing through software OpenGL.
// PIM_PRESENT=surface or PIM_PRESENT=renderer forces either path. The renderer
// path waits for the display's refresh when the driver offers it (PIM_VSYNC=off:
// never); see pacing/present_pacing.h for the rule it follows.
//
// The picture is scaled by the watcher's choice (host/view/view_settings.h: F10 for
// the next mode, F11 or Alt+Enter for fullscreen, Alt+1..4 for the window's size).
//
// The host composes objects, each with its own state, and implements pc::Host by
// handing each call to them: SdlTextScreen (text mode, and its drawing when it is
// in the window), SdlWindow (the window, its presents, scaling and view, with the
// watcher's notices from SdlOverlay), SdlInput (the window's events to the PC) and
// SdlAudio (the audio device). What no one object owns stays here: SDL's start and
// end, where text mode goes (the terminal, console_, or the window), the waits,
// which end on the window's display connection or on SDL's queue, and the window's
// last wait for a reader at the end. Elsewhere: host/draw/frame_convert.h (indexed pixels
// to ARGB), display_errors.h (the display's own error handling), display_wait.h
// (waits on the display's connection).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_input.h"
#include "host/sdl/sdl_text_screen.h"
#include "host/sdl/sdl_window.h"
#include "host/text_console.h"
#include "pc/display.h"
#include "pc/host.h"

namespace host {

// What a host built on the SDL host sets differently from the desktop's.
struct SdlHostSettings {
  uint32_t windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  PresentPath presentPath = PresentPath::kUndecided;
  // About 46 ms at 44.1 kHz: the audio thread wakes 22 times a second (43 for 1024),
  // which with the main thread's one wake-up per 70 Hz frame keeps a playing
  // window under 100 a second, and mixes more per wake-up while the player's data
  // are in the cache. The reported row still follows what is heard
  // (AudioFramesPlayed counts the buffers in flight); a volume change is heard up to
  // two buffers later.
  int audioBufferFrames = 2048;
  // The text screen shown at 4:3 as a PC monitor showed it (unless the watcher
  // chose square pixels); false keeps its 720x400 square pixels always.
  bool textAtFourByThree = true;
  // The terminal that shows text mode when it is not in the window; null: none.
  std::unique_ptr<TextConsole> (*makeTerminal)() = nullptr;
};

class SdlHost : public pc::Host {
 public:
  explicit SdlHost(const SdlHostSettings& settings = {});
  // False with the reason when SDL has no real display here.
  bool Start(std::string* error);
  ~SdlHost() override;

  void Pump() override;
  void Present() override;
  void ModeSet(uint16_t mode) override;
  void WaitUntil(pc::Nanoseconds deadline) override;
  bool OpenTextConsole(std::string* error) override;
  void CloseTextConsole() override;
  bool ShowsTextInWindow() override { return text_.InWindow(); }
  void Finish() override;
  void SetTitle(const std::string& title) override;
  bool HasAudioOutput() override { return audio_.HasOutput(); }
  bool OpenAudio(pc::AudioFormat* format, pc::AudioSource* source) override {
    return audio_.Open(format, source);
  }
  void CloseAudio() override { audio_.Close(); }
  int64_t AudioFramesPlayed() override { return audio_.FramesPlayed(); }

 protected:  // the web host builds on these
  // Opens the window (if it is not open) and has the next pump take SDL's events.
  void OpenWindow();

  // The terminal that shows text mode when it is not in the window.
  std::unique_ptr<TextConsole> console_;
  bool consoleOpen_ = false;
  SdlTextScreen text_;
  SdlWindow window_;  // draws text_
  SdlInput input_;    // reads window_'s events and acts on it
  SdlAudio audio_;

 private:
  std::unique_ptr<TextConsole> (*const makeTerminal_)();
};

// The desktop host table's entry (host/desktop/hosts.cpp, with the terminal for text mode):
// null with the reason in *error when there is no display.
std::unique_ptr<pc::Host> CreateSdlHost(std::string* error);

}  // namespace host
