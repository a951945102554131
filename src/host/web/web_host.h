// The browser host (the WebAssembly build; the only host there, PIM_HOST is not read).
//
// Supports: the page's canvas through SDL for every mode: graphics at 640x480, text
// mode at 720x400 drawn by the SDL host's text renderer from the console fonts that
// the page's build embeds at their usual paths, with blinking and the cursor; what
// the program prints (the closing message, "User exit!", the kit's errors) lands on
// that text screen and stays on the canvas after the program ends. Keys and the
// pointer from the page through SDL as set-1 scan codes, audio through SDL's Web
// Audio output. The program's waits yield to the browser (Asyncify) instead of
// sleeping, and the timer's callbacks run inside Idle() on the page's one thread.
// Files: the page mounts the browser's storage (IndexedDB) at kSavedDir before the
// program starts; "PIM.CFG" of the working directory is copied there after every
// mode change and when the program ends, so a second visit finds it.
// Limits: no terminal; the canvas takes the mode's size and the page scales it.
#pragma once
#include <memory>
#include <string>

#include "host/sdl/sdl_host.h"

namespace host {

inline constexpr const char* kSavedDir = "/pim/saved";

class WebHost : public SdlHost {
 public:
  WebHost();
  bool Start(std::string* error);
  ~WebHost() override;

  void ModeSet(uint16_t mode) override;
  void Present() override;
  void WaitUntil(pc::Nanoseconds deadline) override;
  bool OpenTextConsole(std::string* error) override;
  void CloseTextConsole() override;
  void Finish() override;

  pc::Nanoseconds LastWakeTime() const override { return lastWake_; }

 private:
  void SaveSettings();

  bool blankShown_ = false;  // text mode without fonts: the canvas was cleared
  pc::Nanoseconds lastWake_ = 0;
};

std::unique_ptr<pc::Host> CreateWebHost(std::string* error);

}  // namespace host
