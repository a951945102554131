// The page around the browser build's programs (page/page*.js): what a program tells
// it and asks of it. The programs reach the page only through here, so that no code
// outside the host includes emscripten's headers.
#pragma once
#include <cstdint>

// Marks a function the page may call (Module._name in page.js, or Module.ccall):
// emscripten exports every function so kept (the attribute EMSCRIPTEN_KEEPALIVE
// stands for), so these marks are the list of the page's calls; cmake/web.cmake
// names only main. The file must be linked for another reason too: a library's
// file that holds nothing else is left out.
#define PIM_PAGE_CALL extern "C" __attribute__((used))

namespace host {

// Copies a "PIM.CFG" kept in the browser's storage (kSavedDir) into the working
// directory, where the kit looks for it.
void RestoreSavedSettings();

// One frame of the intro as the page keeps it (Module.pimReportFrame; the page's
// tests read the figures back from Module.pimFrame).
struct PageFrame {
  uint32_t frame;
  uint32_t position, pattern, row;
  int32_t stage, revealStep;
  bool glitch;
  double busyMs;  // the program's work for this frame, from the end of the last wait
};
void ReportFrameToPage(const PageFrame& frame);

// The start time the page's address asks for (`#t=12.5`), in seconds; below 0 when
// it asks for none. One that is not a number of seconds from 0 on is said on the
// console and ignored.
double PageStartSeconds();

// True while the page asks to hold the frame just reported (Module.pimHold), so
// that its tests compare the canvas with the music going on.
bool PageHoldsFrame();

}  // namespace host
