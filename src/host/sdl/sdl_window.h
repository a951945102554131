// The SDL host's window and everything drawn in it. Owns the SDL window, the way
// frames reach it (an SDL renderer with its textures, or the plain window surface;
// see sdl_host.h for the choice), the picture's place and scale in the window
// (scaling modes, the CRT look), its size and fullscreen as the watcher sets them,
// the watcher's notices over the picture, the title, the present log, the count of
// pictures shown, and the waits on its display's connection (made and dropped with
// the window, since they watch that window's connection).
//
// A present shows display memory, or the text screen when it is in the window and
// text mode is set (SdlTextScreen draws its pixels; the window uploads, scales and
// shows them, and redraws them whole after a layout change). Presents are skipped
// when nothing changed; on the surface path a picture with only new rows of
// display memory hands only those rows to the display.
//
// Open and Close it only while SDL runs: the destructor leaves SDL alone.
// sdl_window.cpp: opening, closing, layout and size; sdl_present.cpp: the presents.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/display_wait.h"
#include "host/sdl/sdl_overlay.h"
#include "host/sdl/sdl_text_screen.h"
#include "host/view/scale_modes.h"

namespace host {

// How frames reach the window (see sdl_host.h).
enum class PresentPath {
  kUndecided,  // PIM_PRESENT, else the OpenGL probe, decides when the window opens
  kRenderer,
  kSurface,
};

class SdlWindow {
 public:
  // flags: SDL's for the window; textAtFourByThree: the text screen shown at 4:3
  // (else its own square pixels). `text` is drawn here while it is Shown().
  SdlWindow(uint32_t flags, PresentPath path, bool textAtFourByThree, SdlTextScreen& text);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window at the size the watcher left it with, else the mode's; it
  // stays closed when SDL cannot open or draw in it (said on SDL's log).
  void Open();
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  SDL_Window* Handle() const { return window_; }

  void SetTitle(const std::string& title);
  // The title with `note` after it (the title set keeps its own).
  void ShowTitleWith(const std::string& note);

  // What is shown changed between the text screen and display memory: the window
  // takes the mode's own size unless the watcher chose another.
  void ApplyModeLayout();
  // The window's size changed: the next present places the picture anew.
  void UpdateScaling();
  // The next present draws, changed or not (the notices, a view setting, an event).
  void Redraw() { forcePresent_ = true; }

  // Shows display memory or the text screen if it changed (nothing while closed).
  void Present();
  // The text screen's cells that changed, or all of it after Redraw or when the
  // notices changed (they fade by the host's clock, also over the closing text).
  void PresentText();

  // The watcher's view keys.
  void ToggleFullscreen();
  // A window of `factor` times the mode's size, centred on its monitor.
  void SetWindowFactor(int factor);
  // The window's size and fullscreen into the settings (kept as 0x0, "the mode's
  // own size", while it has that size).
  void RememberWindow();

  // Window coordinates to the picture's own pixels.
  void ToPicture(int* x, int* y) const;
  // New pictures shown so far (a present that found nothing changed shows none).
  uint64_t PicturesShown() const { return picturesShown_; }
  // The waits on the open window's display connection (null: SDL's own wait and pump).
  DisplayWait* DisplayConnection() const { return displayWait_.get(); }

 private:
  // What the window shows now (screen or text screen) and the shape it is shown at.
  scale::Source ShownSource() const;
  // The window's size at 1x for what it shows.
  void ModeWindowSize(int* width, int* height) const;
  // Draws `source` (the shown source's size) into the renderer's output by the
  // scaling mode; the picture's place is kept for the pointer.
  // `pixels`: the same picture on the CPU, for the CRT look (null: not at hand).
  void DrawScaled(SDL_Texture* source, const uint32_t* pixels);
  scale::ScaleMode ModeNow(int outWidth, int outHeight) const;
  bool DrawCrt(const uint32_t* pixels, const scale::Rect& box);
  SDL_Texture* SharpStep(SDL_Texture* source, const scale::Source& shown, const scale::Rect& box);
  void KeepPlace(const scale::Rect& box, int outWidth, int outHeight);
  // Renderer path: `picture` into `box` on black, the notices over it, presented.
  void ShowInBox(SDL_Texture* picture, const scale::Rect& box);
  void LogPresent();
  void PresentGraphics();
  void PresentToSurface(SDL_Surface* picture);
  bool PresentRowsToSurface(uint32_t since);

  const uint32_t flags_;
  const bool textAtFourByThree_;
  SdlTextScreen& text_;
  PresentPath presentPath_;
  std::string title_ = "VUNT";
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;     // renderer path, text in the window: 720x400
  SDL_Surface* convertedFrame_ = nullptr;  // surface path: display memory as ARGB, 640x480
  SDL_Rect picture_{0, 0, 640, 480};       // where the picture is, in window coordinates
  SDL_Texture* sharpTarget_ = nullptr;     // renderer path, sharp: the whole-factor step
  int sharpWidth_ = 0, sharpHeight_ = 0;
  SDL_Texture* crtTexture_ = nullptr;  // renderer path, CRT look: shaded on the CPU
  int crtWidth_ = 0, crtHeight_ = 0;
  std::vector<uint32_t> framePixels_;  // renderer path, CRT look: the frame on the CPU
  std::FILE* presentLog_ = nullptr;    // PIM_PRESENT_LOG
  bool presentLogChecked_ = false;
  int pictureWidth_ = 640, pictureHeight_ = 480;
  uint32_t shownMemoryChanges_ = ~0u, shownColourChanges_ = ~0u;
  // The window surface the last whole picture was converted straight into; while
  // it stays, a picture whose colours did not change needs only its changed rows.
  SDL_Surface* rowsSurface_ = nullptr;
  bool forcePresent_ = true;
  bool pointerShown_ = true;
  uint64_t picturesShown_ = 0;
  SdlOverlay overlay_;
  std::unique_ptr<DisplayWait> displayWait_;
};

}  // namespace host
