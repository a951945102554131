// What any program costs on this machine that keeps a 640x480 SDL window open and
// wakes 70 times a second, with and without a module mixed by libopenmpt into an
// SDL audio device: the floor under bench/window_intro_cpu.sh's figure. None of
// the project's code runs here; bench/window_floor.sh runs it under Xvfb and
// reads its CPU time.
//
//   window_floor MODULE SECONDS WAIT [AUDIO_FRAMES]
//     WAIT: sleep   the thread only sleeps to each period (no window at all)
//           sdl     SDL_PollEvent, then SDL_WaitEventTimeout to the period
//           fd      the X connection polled directly, SDL pumped only when it has
//                   something (or Xlib's queue does)
//     AUDIO_FRAMES: the device's period in frames; 0 or absent: no sound
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPiece = kRate / 400;  // the kit's 2.5 ms pieces
openmpt::module* g_module = nullptr;

void Mix(void*, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int frames = bytes / 4;
  for (int done = 0; done < frames; done += kPiece)
    g_module->read_interleaved_stereo(kRate, std::min(kPiece, frames - done), out + done * 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MODULE SECONDS sleep|sdl|fd [AUDIO_FRAMES]\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[2]);
  const char* wait = argv[3];
  const int audioFrames = argc > 4 ? std::atoi(argv[4]) : 0;
  const bool window = std::strcmp(wait, "sleep") != 0;

  std::ifstream file(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  openmpt::module module(bytes.data(), bytes.size());
  g_module = &module;

  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init((window ? SDL_INIT_VIDEO : 0) | (audioFrames ? SDL_INIT_AUDIO : 0)) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  Display* display = nullptr;
  if (window) {
    SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 640, 480, 0);
    SDL_Surface* surface = w ? SDL_GetWindowSurface(w) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!surface || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) {
      std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
      return 1;
    }
    SDL_FillRect(surface, nullptr, 0x203040);
    SDL_UpdateWindowSurface(w);
    display = info.info.x11.display;
  }
  if (audioFrames) {
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(audioFrames);
    want.callback = Mix;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
      return 1;
    }
    SDL_PauseAudioDevice(device, 0);
  }

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 70);
  auto next = start;
  bool pending = true;
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    next += period;
    if (!window) {
      std::this_thread::sleep_until(next);
      continue;
    }
    SDL_Event event;
    if (wait[0] == 's' || pending || XEventsQueued(display, QueuedAlready) > 0)
      while (SDL_PollEvent(&event)) {
      }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    if (wait[0] == 's') {
      if (ms > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    } else {
      XFlush(display);
      pollfd x{ConnectionNumber(display), POLLIN, 0};
      pending = poll(&x, 1, static_cast<int>(std::max<long long>(ms, 0))) > 0;
    }
  }
  SDL_Quit();
  return 0;
}
