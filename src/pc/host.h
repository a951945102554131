/// @file
/// @brief What the virtual PC needs from the real machine. Exactly one host is installed;
/// the default one does nothing (no window, no terminal, no audio).
#pragma once
#include <cstdint>
#include <string>

#include "pc/clock.h"

namespace pc {

/// Pulls interleaved samples for the audio output (called on the audio thread).
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  /// Fills frames frames of interleaved samples in the format OpenAudio settled on.
  virtual void Render(void* samples, int frames) = 0;
};

/// The sample format of an audio output.
struct AudioFormat {
  int rate = 44100;  ///< frames per second
  int channels = 2;  ///< 1 or 2
  int bits = 16;     ///< 8 (unsigned) or 16 (signed)
};

/// The real machine under the virtual PC: a window, a terminal, audio, or nothing.
/// vunt::Start installs one; a program on the library never calls it directly.
class Host {
 public:
  virtual ~Host() = default;
  /// Takes the host's input events into the machine (keys, pointer, quit).
  virtual void Pump() {}
  /// Shows display memory / colour table or the text screen if they changed.
  virtual void Present() {}
  /// The video mode changed (window opens on graphics, closes on text).
  virtual void ModeSet(uint16_t /*mode*/) {}
  /// Sleeps until the deadline or until an input event arrives, whichever is first.
  virtual void WaitUntil(Nanoseconds deadline);
  /// Machine time when the last wait ended, so that what came after it was the
  /// program's own work; 0 from a host that does not keep it.
  virtual Nanoseconds LastWakeTime() const { return 0; }
  /// Virtual time: where the clock stops when the program waits for the deadline.
  /// The deadline itself; a test host may wake earlier (an event) or later (a
  /// thread not scheduled in time).
  virtual Nanoseconds VirtualWakeUp(Nanoseconds deadline) { return deadline; }

  /// Interactive text screen (the set-up dialogue). False when there is none,
  /// with the reason in *error.
  virtual bool OpenTextConsole(std::string* error);
  /// Gives the text screen back (the terminal restored).
  virtual void CloseTextConsole() {}
  /// True when the text screen is drawn in the host's window (not in a terminal).
  virtual bool ShowsTextInWindow() { return false; }
  /// The program is ending: the host's last chance to let the user read the screen
  /// (a window showing text printed last waits for a key or a click).
  virtual void Finish() {}
  /// The program's name for the window's title (the page's, in a browser).
  virtual void SetTitle(const std::string& /*title*/) {}

  /// True when there is an audio output to open.
  virtual bool HasAudioOutput() { return false; }
  /// Opens the audio output, pulling samples from source; may change *format to
  /// what the device really takes. False when there is no output.
  virtual bool OpenAudio(AudioFormat* /*format*/, AudioSource* /*source*/) { return false; }
  /// Stops pulling samples and closes the output.
  virtual void CloseAudio() {}
  /// Frames the device has really played since OpenAudio.
  virtual int64_t AudioFramesPlayed() { return 0; }
};

void InstallHost(Host* host);  ///< nullptr puts the do-nothing host back
/// The host installed now (the do-nothing host when none is).
Host& CurrentHost();

/// A busy wait calls this in its loop: input is taken in, pending interrupts are
/// delivered, the display is presented if it changed, and then the thread sleeps
/// until the next timer period or retrace edge (virtual time: jumps there).
void Idle();

/// Called at the start and at the end of every Idle() on the program's thread, where
/// the program waits and nothing of the machine's is half done: the seek machinery
/// ends a fast run there, or unwinds the program (by throwing) to re-run it. Null:
/// nothing.
void SetIdleHook(void (*hook)());

/// For a host whose waits sleep outside the machine (on its display's connection):
/// `wake` is called, from whichever thread, whenever a wait in progress should end
/// early (a quit asked, time resumed, a timer callback run by the timer thread while
/// an Idle waits). It may be called with the machine's timer lock held and when no
/// wait is in progress: it must only signal, never block. Null: none.
void SetIdleWaker(void (*wake)());

/// Quit asked by the user through the host (window close button, Ctrl+C): the host
/// holds Esc down, so whatever is reading keys sees Esc.
bool QuitRequested();
/// Asks the program to quit, as the window's close button does.
void RequestQuit();

}  // namespace pc
