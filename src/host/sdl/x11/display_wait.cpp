#include "host/sdl/display_wait.h"

#if __has_include(<X11/Xlib.h>) && __has_include(<sys/eventfd.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#define PIM_X11_WAIT 1
#endif

#include "pc/host.h"

namespace host {
namespace {

#ifdef PIM_X11_WAIT
// Another thread ends a wait by writing here. The descriptor lives as long as the
// process, so that a wake-up racing with the window's closing never writes to a
// closed (or reused) one.
int g_wakeFd = -1;
std::atomic<bool> g_sleeping{false};

// pc::SetIdleWaker's call: only a wait in progress is ended, as WaitForWake ends
// only the wait that sees the wake-up; a wake-up while nobody sleeps would end the
// next wait for nothing.
void WakeSleeper() {
  if (!g_sleeping.load()) return;
  const uint64_t one = 1;
  const int saved = errno;
  [[maybe_unused]] ssize_t ignored = write(g_wakeFd, &one, sizeof one);
  errno = saved;
}

bool SetUpWaker() {
  static const bool ready = [] {
    g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_wakeFd < 0) return false;
    pc::SetIdleWaker(WakeSleeper);
    return true;
  }();
  return ready;
}

using EventsQueued = int (*)(Display*, int);
using ConnectionNumber = int (*)(Display*);

class X11Wait : public DisplayWait {
 public:
  X11Wait(Display* display, EventsQueued queued, int fd) : display_(display), queued_(queued), fd_(fd) {}

  bool InputPending() override {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    // Events Xlib read while waiting for a reply (a present's sync) sit in its queue
    // with nothing left on the socket. Looking costs no read of the socket; the
    // socket itself is only polled.
    if (queued_(display_, QueuedAlready) > 0) return true;
    pollfd fd{fd_, POLLIN | POLLPRI, 0};
    return poll(&fd, 1, 0) != 0;
  }

  bool Wait(pc::Nanoseconds span) override {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    // Requests still buffered go out before the sleep, as in SDL's own wait; and
    // events read from the socket by code that talks to the connection without
    // Xlib's queue (OpenGL's) are taken into it, or the sleep would not see them.
    if (queued_(display_, QueuedAfterFlush) > 0) return true;
    pollfd fds[2] = {{fd_, POLLIN | POLLPRI, 0}, {g_wakeFd, POLLIN, 0}};
    const timespec timeout{static_cast<time_t>(span / 1'000'000'000),
                           static_cast<long>(span % 1'000'000'000)};
    g_sleeping = true;
    const int ready = ppoll(fds, 2, &timeout, nullptr);
    g_sleeping = false;
    if (ready > 0 && fds[1].revents != 0) {
      uint64_t count;
      [[maybe_unused]] ssize_t ignored = read(g_wakeFd, &count, sizeof count);
    }
    // A signal may have become an SDL event, and an error on the connection is for
    // Xlib to report: either way SDL looks.
    return ready < 0 || fds[0].revents != 0;
  }

 private:
  Display* display_;
  EventsQueued queued_;
  int fd_;
};
#endif

}  // namespace

std::unique_ptr<DisplayWait> DisplayWait::ForWindow([[maybe_unused]] SDL_Window* window) {
#ifdef PIM_X11_WAIT
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return nullptr;
  // SDL loads Xlib at run time: the same library, already loaded, answers here (and
  // stays loaded: the reference taken here is kept).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  auto queued = reinterpret_cast<EventsQueued>(dlsym(xlib, "XEventsQueued"));
  auto connection = reinterpret_cast<ConnectionNumber>(dlsym(xlib, "XConnectionNumber"));
  if (queued == nullptr || connection == nullptr || !SetUpWaker()) return nullptr;
  const int fd = connection(info.info.x11.display);
  if (fd < 0) return nullptr;
  return std::make_unique<X11Wait>(info.info.x11.display, queued, fd);
#else
  return nullptr;
#endif
}

}  // namespace host
