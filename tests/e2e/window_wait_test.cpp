// The window's waits and event pumps on a real X display (run under Xvfb): the
// host sleeps on the display's connection and pumps SDL only when something may
// have come, so whatever comes must still end a wait and reach the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/sdl/sdl_host.h"
#include "host/view/view_settings.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The host caps a window's wait at 50 ms; a wait that something ends returns long
// before that.
constexpr milliseconds kEndedEarly{35};
constexpr pc::Nanoseconds kLongWait = 10'000'000'000;

struct Position {
  int x, y;
};

Position DriverPosition() {
  pc::Registers r;
  r.ax = 3;
  pc::Interrupt(0x33, r);
  return {r.cx, r.dx};
}

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.display
                                                                               : nullptr;
}

// Another X client, as the user's mouse is. Open for the whole run: a server left
// with no client resets, and a connection made meanwhile (the next case's) fails.
Display* OtherClient() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

// The real SDL host in a 640x480 graphics mode, its window shown at 1x, on either
// present path (OpenGL talks to the display's connection too).
class WindowWaitTest : public ::testing::TestWithParam<host::PresentPath> {
 protected:
  void SetUp() override {
    other_ = OtherClient();
    ASSERT_NE(other_, nullptr);
    setenv("PIM_TEXT", "window", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::CurrentViewSettings().Load("", "test");
    pc::ResetMachine({});
    std::string error;
    ASSERT_TRUE(sdl_.Start(&error)) << error;
    pc::InstallHost(&sdl_);
    pc::Registers mode;
    mode.ax = 0x4F02;
    mode.bx = 0x0101;
    pc::Interrupt(0x10, mode);
    window_ = SDL_GetWindowFromID(1);
    for (uint32_t id = 2; id < 16 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(XWindowOf(window_), 0u) << "not on X11";
    // Pointer moves reach the window only once it is mapped and drawn.
    for (int i = 0; i < 20; ++i) {
      sdl_.Pump();
      sdl_.Present();
      sdl_.WaitUntil(pc::Now() + 10'000'000);
    }
  }

  void TearDown() override { pc::InstallHost(nullptr); }

  // Moves the pointer into the window from the other client.
  void MovePointerTo(Position p) {
    XWarpPointer(other_, None, XWindowOf(window_), 0, 0, 0, 0, p.x, p.y);
    XSync(other_, False);
  }

  // How long one wait lasts, from here.
  template <typename During>
  milliseconds TimedWait(During during) {
    std::atomic<bool> done{false};
    std::thread other([&] { during(done); });
    const auto start = Clock::now();
    sdl_.WaitUntil(pc::Now() + kLongWait);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    done = true;
    other.join();
    return took;
  }

  host::SdlHost sdl_{{.presentPath = GetParam()}};
  SDL_Window* window_ = nullptr;
  Display* other_ = nullptr;
};

TEST_P(WindowWaitTest, PointerMovedDuringTheWaitEndsItAndReachesTheDriver) {
  sdl_.Pump();
  const Position target{101, 57};
  const milliseconds took = TimedWait([&](std::atomic<bool>&) {
    std::this_thread::sleep_for(milliseconds(5));
    MovePointerTo(target);
  });
  EXPECT_LT(took, kEndedEarly);
  sdl_.Pump();
  const Position seen = DriverPosition();
  EXPECT_EQ(seen.x, target.x);
  EXPECT_EQ(seen.y, target.y);
}

// A reply the host's connection waited for brings the events sent before it along:
// they sit in the display library's queue with nothing left on the socket, and the
// next pump must still take them.
TEST_P(WindowWaitTest, EventsReadWhileWaitingForAReplyAreTakenAtTheNextPump) {
  for (const Position target : {Position{33, 44}, Position{500, 400}, Position{7, 470}}) {
    sdl_.Pump();
    MovePointerTo(target);
    XSync(XDisplayOf(window_), False);
    sdl_.Pump();
    const Position seen = DriverPosition();
    EXPECT_EQ(seen.x, target.x);
    EXPECT_EQ(seen.y, target.y);
  }
}

// A quit asked from another thread (a signal's) ends a wait in progress at once.
// It cannot be taken back: the cases after it in this file must not depend on it.
TEST_P(WindowWaitTest, QuitAskedFromAnotherThreadEndsTheWait) {
  sdl_.Pump();
  const milliseconds took = TimedWait([](std::atomic<bool>& done) {
    // Again and again: the first may come before the wait has begun.
    while (!done) {
      std::this_thread::sleep_for(milliseconds(2));
      pc::RequestQuit();
    }
  });
  EXPECT_LT(took, kEndedEarly);
}

// A wake-up while no wait is in progress is not kept for the next one, which would
// end at once for nothing (a wasted wake-up every time).
TEST_P(WindowWaitTest, WakeUpWithNoWaitInProgressDoesNotEndTheNextOne) {
  sdl_.Pump();
  pc::RequestQuit();
  const milliseconds wait{20};
  const auto start = Clock::now();
  sdl_.WaitUntil(pc::Now() + std::chrono::nanoseconds(wait).count());
  EXPECT_GE(Clock::now() - start, wait);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowWaitTest,
                         ::testing::Values(host::PresentPath::kSurface, host::PresentPath::kRenderer),
                         [](const ::testing::TestParamInfo<host::PresentPath>& info) {
                           return info.param == host::PresentPath::kSurface ? "Surface" : "Renderer";
                         });

}  // namespace
