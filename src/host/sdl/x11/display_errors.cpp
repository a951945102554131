#include "host/sdl/display_errors.h"

#if __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#define PIM_X11_ERRORS 1
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

#ifdef PIM_X11_ERRORS
// Requests about a window can reach the X server after the window is gone: SDL
// wakes its own event wait by sending a message to its window over a second
// connection, and looks up window positions for events still queued. The server
// answers those with BadWindow, which Xlib's default error handler turns into
// exit(1) at the next call on that connection, often SDL_Quit. A BadWindow about a
// window this program has closed is dropped; every other error goes to the handler
// that was there before. The error can arrive as SDL_Quit closes its connections,
// after SDL has put back the handler it found at SDL_Init: so ours is set before
// SDL_Init, and that is the one SDL puts back.
XErrorHandler g_previousXErrorHandler = nullptr;
// The X ids of the windows closed so far (a program closes a few at most).
std::array<std::atomic<XID>, 16> g_closedWindows{};
std::atomic<size_t> g_closedCount{0};

void NoteWindowClosing(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    g_closedWindows[g_closedCount++ % g_closedWindows.size()] = info.info.x11.window;
}

bool WasClosed(XID id) {
  const size_t known = std::min(g_closedCount.load(), g_closedWindows.size());
  for (size_t i = 0; i < known; ++i)
    if (g_closedWindows[i] == id) return true;
  return false;
}

// The X server went away (the session ended, the server was killed). Nothing can
// go on, and Xlib ends the process should this handler return: it ends it itself.
// The exit handlers then must not ask SDL to close the window: on a dead connection
// SDL would wait for the window's unmap event for ever, spinning.
std::atomic<bool> g_displayLost{false};
constexpr int kExitDisplayLost = 3;

int NoteLostDisplay(Display*) {
  g_displayLost = true;
  std::fputs("the display went away; the program ends\n", stderr);
  // Xlib's own handler would end with 1, the code of a set-up left with Esc, which
  // reads as a normal end: this is the code of a start that finds no display.
  std::exit(kExitDisplayLost);
}

int DropErrorsAboutClosedWindows(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow && WasClosed(event->resourceid)) return 0;
  return g_previousXErrorHandler ? g_previousXErrorHandler(display, event) : 0;
}

// SDL loads Xlib itself (at run time): the handlers are set in that same library,
// loaded here first and kept loaded. Only when there is an X display to talk to.
void InstallXErrorHandler() {
  static bool installed = false;
  const char* display = std::getenv("DISPLAY");
  if (installed || display == nullptr || *display == '\0') return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  if (xlib == nullptr) return;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (set != nullptr) {
    g_previousXErrorHandler = set(DropErrorsAboutClosedWindows);
    installed = true;
  }
  using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto setIo = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"))) setIo(NoteLostDisplay);
}
#endif

}  // namespace

void WatchDisplayErrors() {
#ifdef PIM_X11_ERRORS
  InstallXErrorHandler();
#endif
}

void DestroyWindow(SDL_Window* window) {
#ifdef PIM_X11_ERRORS
  NoteWindowClosing(window);
#endif
  SDL_DestroyWindow(window);
}

bool DisplayLost() {
#ifdef PIM_X11_ERRORS
  return g_displayLost;
#else
  return false;
#endif
}

}  // namespace host
