#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/console_relay.h"
#include "host/sdl/scancodes.h"
#include "host/sdl/text_choice.h"
#include "host/terminal/terminal_console.h"
#include "pc/display.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {
namespace {

// Keys and the pointer are taken in at least this often while a wait sleeps.
constexpr pc::Nanoseconds kInputPoll = 5'000'000;
// About three frames at 70 Hz.
constexpr pc::Nanoseconds kMinimumHold = 40'000'000;

}  // namespace

bool SdlHost::Start(std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  // With no display SDL falls back to an off-screen driver without complaint.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
      std::strcmp(driver, "dummy") == 0) {
    *error = "no display found (set DISPLAY or WAYLAND_DISPLAY, or run with PIM_HOST=headless)";
    SDL_Quit();
    return false;
  }
  TextChoice choice;
  if (!ChooseTextPlace(&choice, error)) {
    SDL_Quit();
    return false;
  }
  if (!choice.note.empty()) std::fprintf(stderr, "%s\n", choice.note.c_str());
  console_ = MakeTerminalConsole();
  if (choice.place == TextPlace::kWindow) {
    std::string why;
    if (LoadTextGlyphs(&glyphs_, &why)) {
      textInWindow_ = true;
    } else {
      // Never a blank window: without glyphs text mode goes to the terminal, or,
      // with none, the set-up screen explains that it cannot be shown.
      std::fprintf(stderr, "%s; text mode %s\n", why.c_str(),
                   choice.terminalUsable ? "stays in the terminal" : "cannot be shown");
    }
  }
  if (textInWindow_) {
    textRenderer_ = std::make_unique<TextRenderer>(glyphs_);
    textPixels_.assign(TextRenderer::kWidth * TextRenderer::kHeight, 0xFF000000u);
    OpenWindow();
  }
  return true;
}

std::unique_ptr<pc::Host> CreateSdlHost(std::string* error) {
  auto sdl = std::make_unique<SdlHost>();
  if (!sdl->Start(error)) return nullptr;
  return sdl;
}

SdlHost::~SdlHost() {
  CloseAudio();
  CloseTextConsole();
  CloseWindow();
  SDL_Quit();
}

void SdlHost::OpenWindow() {
  if (window_) return;
  const bool text = textInWindow_ && textMode_;
  window_ = SDL_CreateWindow("VUNT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             text ? TextRenderer::kWidth : pc::kScreenWidth,
                             text ? TextRenderer::kHeight : pc::kScreenHeight,
                             windowFlags_);
  if (!window_) {
    SDL_Log("cannot open a window: %s", SDL_GetError());
    return;
  }
  // No vsync: a present must not block the program's own pacing by the timer.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    SDL_Log("cannot draw in the window: %s", SDL_GetError());
    CloseWindow();
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (textInWindow_)
    textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, TextRenderer::kWidth,
                                     TextRenderer::kHeight);
  if (textRenderer_) textRenderer_->Invalidate();
  ApplyModeLayout();
  forcePresent_ = true;
  pointerShown_ = true;  // SDL's default; Present brings it in line with the driver
}

void SdlHost::CloseWindow() {
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  textTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlHost::UpdateScaling() {
  // Whole multiples keep the pixels square and sharp; a window smaller than one
  // screen still shows everything, scaled down with the aspect kept.
  const bool text = textInWindow_ && textMode_;
  const int logicalWidth = text ? TextRenderer::kWidth : pc::kScreenWidth;
  const int logicalHeight = text ? TextRenderer::kHeight : pc::kScreenHeight;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_RenderSetIntegerScale(renderer_,
                            (w >= logicalWidth && h >= logicalHeight) ? SDL_TRUE : SDL_FALSE);
}

// The window takes the mode's own size (720x400 text, 640x480 graphics) unless the
// user made it fullscreen or maximised it; the logical size follows the mode.
void SdlHost::ApplyModeLayout() {
  if (!window_) return;
  const bool text = textInWindow_ && textMode_;
  const int logicalWidth = text ? TextRenderer::kWidth : pc::kScreenWidth;
  const int logicalHeight = text ? TextRenderer::kHeight : pc::kScreenHeight;
  const uint32_t flags = SDL_GetWindowFlags(window_);
  if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)))
    SDL_SetWindowSize(window_, logicalWidth, logicalHeight);
  SDL_RenderSetLogicalSize(renderer_, logicalWidth, logicalHeight);
  UpdateScaling();
  if (textRenderer_) textRenderer_->Invalidate();
  forcePresent_ = true;
}

void SdlHost::ModeSet(uint16_t mode) {
  const bool wasText = textMode_;
  textMode_ = mode == 0x0003;
  if (textMode_) printedInText_ = false;
  if (textMode_ && !textInWindow_) {
    CloseWindow();
    return;
  }
  if (!window_)
    OpenWindow();
  else if (wasText != textMode_)
    ApplyModeLayout();
}

// GCC's vectoriser turns this table lookup into slow emulated gathers (about 1.35x
// slower than the plain loop); clang leaves it alone.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void SdlHost::ConvertFrame(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb,
                           int pitchPixels) {
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) {
    auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    lut[i] = 0xFF000000u | eight(colourTable[i * 3]) << 16 | eight(colourTable[i * 3 + 1]) << 8 |
             eight(colourTable[i * 3 + 2]);
  }
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* in = indexed + y * pc::kScreenWidth;
    uint32_t* out = argb + y * pitchPixels;
    for (int x = 0; x < pc::kScreenWidth; ++x) out[x] = lut[in[x]];
  }
}

void SdlHost::Present() {
  if (consoleOpen_) console_->Present();
  if (!window_) return;
  if (textInWindow_ && textMode_)
    PresentText();
  else
    PresentGraphics();
}

void SdlHost::PresentText() {
  if (!pointerShown_) {
    SDL_ShowCursor(SDL_ENABLE);  // the pointer is the way to click the window shut
    pointerShown_ = true;
  }
  if (!textTexture_) return;
  const pc::Nanoseconds now = pc::Now();
  const DirtyRect dirty =
      textRenderer_->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now),
                          TextRenderer::CursorPhaseOn(now), textPixels_.data(), TextRenderer::kWidth);
  if (dirty.Empty() && !forcePresent_) return;
  forcePresent_ = false;
  if (!dirty.Empty()) {
    const SDL_Rect rect{dirty.x, dirty.y, dirty.w, dirty.h};
    SDL_UpdateTexture(textTexture_, &rect,
                      textPixels_.data() + dirty.y * TextRenderer::kWidth + dirty.x,
                      TextRenderer::kWidth * 4);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, textTexture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlHost::PresentGraphics() {
  // The pointer shows over the window only while the mouse driver's cursor is on;
  // programs that draw their own cursor hide it.
  bool pointer = pc::DriverCursorShown();
  if (pointer != pointerShown_) {
    SDL_ShowCursor(pointer ? SDL_ENABLE : SDL_DISABLE);
    pointerShown_ = pointer;
  }
  pc::FlushWindow();
  uint32_t memory = pc::DisplayMemoryChanges(), colours = pc::ColourTableChanges();
  if (!forcePresent_ && memory == shownMemoryChanges_ && colours == shownColourChanges_) return;
  shownMemoryChanges_ = memory;
  shownColourChanges_ = colours;
  forcePresent_ = false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlHost::HandleKey(const SDL_KeyboardEvent& event) {
  if (event.type == SDL_KEYDOWN && event.keysym.scancode == SDL_SCANCODE_RETURN &&
      (event.keysym.mod & KMOD_ALT)) {
    if (window_ && !event.repeat) {
      bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return;
  }
  pc::Key key;
  if (!ToPcKey(event.keysym.scancode, &key)) return;
  pc::Nanoseconds now = pc::Now();
  if (event.type == SDL_KEYDOWN) {
    ReleaseDueKeys(true);  // keep press and release in order
    if (!event.repeat) downAt_[event.keysym.scancode] = now;
    pc::KeyDown(key);  // a repeat event is the keyboard's typematic make code
  } else {
    pc::Nanoseconds due = downAt_[event.keysym.scancode] + kMinimumHold;
    if (now < due)
      pendingReleases_.push_back({due, key});
    else
      pc::KeyUp(key);
  }
}

void SdlHost::ReleaseDueKeys(bool all) {
  pc::Nanoseconds now = pc::Now();
  auto due = [&](const PendingRelease& r) { return all || r.due <= now; };
  for (const PendingRelease& r : pendingReleases_)
    if (due(r)) pc::KeyUp(r.key);
  std::erase_if(pendingReleases_, due);
}

void SdlHost::TakeConsoleOutput() {
  const std::string text = TakeRelayedText();
  if (text.empty()) return;
  // An error can come before anything ran on the machine: its text screen must be
  // the one it starts with (grey on black), not blank memory.
  pc::EnsurePoweredOn("the text screen (a message shown in the window)");
  pc::WriteTeletype(text.data(), text.size());
  if (textMode_) printedInText_ = true;
}

void SdlHost::Pump() {
  if (consoleOpen_) console_->Pump();
  if (textInWindow_) TakeConsoleOutput();
  ReleaseDueKeys(false);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        pc::RequestQuit();  // the close button and Ctrl+C act as Esc
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(event.key);
        break;
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // With a logical size set, SDL reports the pointer in 640x480 coordinates.
        int x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
        int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
        uint32_t state = SDL_GetMouseState(nullptr, nullptr);
        uint8_t buttons = (state & SDL_BUTTON_LMASK ? 1 : 0) | (state & SDL_BUTTON_RMASK ? 2 : 0) |
                          (state & SDL_BUTTON_MMASK ? 4 : 0);
        pc::SetPointer(x, y, buttons);
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer_) UpdateScaling();
        forcePresent_ = true;
        break;
      default:
        break;
    }
  }
}

void SdlHost::WaitUntil(pc::Nanoseconds deadline) {
  // The machine's own wait, cut short so that input is polled at least this often.
  Host::WaitUntil(std::min(deadline, pc::Now() + kInputPoll));
}

bool SdlHost::OpenTextConsole(std::string* why) {
  // In the window the keys reach the BIOS through the keyboard interrupt.
  if (textInWindow_) {
    if (!window_) {
      if (why) *why = "the window for text mode could not be opened";
      return false;
    }
    ShowErrorsOnScreen(false);
    return true;
  }
  if (consoleOpen_) return true;
  consoleOpen_ = console_ && console_->Open(why);
  return consoleOpen_;
}

void SdlHost::CloseTextConsole() {
  if (textInWindow_) ShowErrorsOnScreen(true);
  if (consoleOpen_) console_->Close();
  consoleOpen_ = false;
}

void SdlHost::Finish() {
  if (!textInWindow_) return;
  FinishStdoutRelay();
  TakeConsoleOutput();
  // A person reads what the program printed last before the window goes; a quit
  // through the close button or a signal asked for the window to go at once.
  if (!window_ || !textMode_ || !printedInText_ || pc::QuitRequested()) return;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEBUTTONUP);  // nothing typed before counts
  forcePresent_ = true;
  for (;;) {
    PresentText();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 20) == 0) {
      if (pc::QuitRequested()) return;
      continue;
    }
    switch (event.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
        return;
      case SDL_KEYDOWN:
        if (!event.key.repeat) return;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScaling();
        forcePresent_ = true;
        break;
      default:
        break;
    }
  }
}

bool SdlHost::HasAudioOutput() {
  if (audioProbe_ < 0) {
    audioProbe_ = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      // A driver that cannot open a device is no output at all.
      SDL_AudioSpec want{}, have{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 1024;
      SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (probe != 0) {
        SDL_CloseAudioDevice(probe);
        audioProbe_ = 1;
      }
    }
  }
  return audioProbe_ == 1;
}

void SdlHost::AudioCallback(void* userdata, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlHost*>(userdata);
  int frames = bytes / self->bytesPerFrame_;
  self->source_->Render(stream, frames);
  self->framesDelivered_ += frames;
  self->lastCallbackNs_ = pc::Now();
}

bool SdlHost::OpenAudio(pc::AudioFormat* format, pc::AudioSource* source) {
  if (!HasAudioOutput() || audio_ != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = format->rate;
  want.format = format->bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format->channels);
  // Short buffers: low latency without underruns.
  want.samples = static_cast<Uint16>(requestedBufferFrames_);
  want.callback = AudioCallback;
  want.userdata = this;
  source_ = source;
  framesDelivered_ = 0;
  lastCallbackNs_ = pc::Now();
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) return false;
  rate_ = have.freq;
  bufferFrames_ = have.samples;
  bytesPerFrame_ = format->channels * (format->bits == 8 ? 1 : 2);
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void SdlHost::CloseAudio() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  source_ = nullptr;
}

int64_t SdlHost::AudioFramesPlayed() {
  // The device plays a buffer while the next one waits: what was delivered before
  // the last two buffers has been heard, plus the time since the last callback.
  int64_t delivered = framesDelivered_.load();
  int64_t since = (pc::Now() - lastCallbackNs_.load()) * rate_ / 1'000'000'000;
  int64_t played = delivered - 2 * bufferFrames_ + std::min<int64_t>(since, bufferFrames_);
  return std::clamp<int64_t>(played, 0, delivered);
}

}  // namespace host
