// The watcher's keys: pause, frame step, screenshot, volume, mute and the key list,
// taken by the host before the program sees them, for every program on the library.
//
// The program's own keys come first. The watcher's keys are taken only while a
// graphics mode is shown and the program's own keyboard handler is installed (in
// text mode, the set-up screen and anything else reading the BIOS keyboard get
// every key), and never a key the program said it reads (SetProgramKeys). A key
// the watcher took never reaches the program, its release neither.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/keyboard.h"

namespace host::watch {

enum class Action {
  kNone,
  kPause,           // Space: pause or resume
  kStepForward,     // '.': while paused, one frame tick on
  kStepBack,        // ',': one frame tick back, paused (where the program can be sought in)
  kSeekBack,        // Left: 1 s back (with Shift it is kSeekBackFar)
  kSeekForward,     // Right: 1 s on (with Shift it is kSeekForwardFar)
  kSeekBackFar,     // PageUp, Shift+Left: 5 s back
  kSeekForwardFar,  // PageDown, Shift+Right: 5 s on
  kSeekStart,       // Home: the start of the graphics part
  kScreenshot,      // F12
  kVolumeUp,        // '+' ('=' key, keypad +)
  kVolumeDown,      // '-' (also keypad -)
  kMute,            // M
  kHelp,            // F1
};

// The set-1 scan codes (without the E0 prefix) the program reads itself through
// its keyboard handler; Esc always counts as one.
void SetProgramKeys(const std::vector<uint8_t>& scans);
// The action a key stands for, or kNone (a key the program reads is always kNone).
Action ActionOf(pc::Key key);

// Where screenshots go (the working directory unless set).
void SetScreenshotFolder(const std::string& folder);

// A key from the host, before it goes to the keyboard controller. True: it was the
// watcher's (done here) and must not reach the program. repeat: a typematic repeat.
bool HandleKey(pc::Key key, bool down, bool repeat = false);

// Runs an action as its key would (the page's buttons use this).
void Run(Action action);

// Forgets the held keys and the pause (a new run of the machine).
void Reset();

}  // namespace host::watch
