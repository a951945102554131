// What the virtual PC needs from the real machine. Exactly one host is installed;
// the default one does nothing (no window, no terminal, no audio).
#pragma once
#include <cstdint>
#include <string>

#include "pc/clock.h"

namespace pc {

// Pulls interleaved samples for the audio output (called on the audio thread).
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Render(void* samples, int frames) = 0;
};

struct AudioFormat {
  int rate = 44100;
  int channels = 2;       // 1 or 2
  int bits = 16;          // 8 (unsigned) or 16 (signed)
};

class Host {
 public:
  virtual ~Host() = default;
  // Takes the host's input events into the machine (keys, pointer, quit).
  virtual void Pump() {}
  // Shows display memory / colour table or the text screen if they changed.
  virtual void Present() {}
  // The video mode changed (window opens on graphics, closes on text).
  virtual void ModeSet(uint16_t /*mode*/) {}
  // Sleeps until the deadline or until an input event arrives, whichever is first.
  virtual void WaitUntil(Nanoseconds deadline);

  // Interactive text screen (the set-up dialogue). False when there is none,
  // with the reason in *why.
  virtual bool OpenTextConsole(std::string* why);
  virtual void CloseTextConsole() {}
  // The text screen is drawn in the host's window (not in a terminal).
  virtual bool ShowsTextInWindow() { return false; }
  // The program is ending: the host's last chance to let the user read the screen.
  virtual void Finish() {}

  // Audio output. OpenAudio may change *format to what the device really takes.
  virtual bool HasAudioOutput() { return false; }
  virtual bool OpenAudio(AudioFormat* /*format*/, AudioSource* /*source*/) { return false; }
  virtual void CloseAudio() {}
  // Frames the device has really played since OpenAudio.
  virtual int64_t AudioFramesPlayed() { return 0; }
};

void InstallHost(Host* host);  // nullptr puts the do-nothing host back
Host& CurrentHost();

// A busy wait calls this in its loop: input is taken in, pending interrupts are
// delivered, the display is presented if it changed, and then the thread sleeps
// until the next timer period or retrace edge (virtual time: jumps there).
void Idle();

// Quit asked by the user through the host (window close button, Ctrl+C): the host
// holds Esc down, so whatever is reading keys sees Esc.
bool QuitRequested();
void RequestQuit();

}  // namespace pc
