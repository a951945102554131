// The host for tests and machines without a display (PIM_HOST=headless).
//
// Supports: no window and no audio device: display memory, the colour table and the
// text screen stay in the virtual PC, where tests and dumps read them. Input comes
// from a script; with virtual time a whole run is deterministic and takes about a
// second. Without a script the set-up dialogue uses the terminal when there is one.
// Limits: nothing is shown and nothing is heard (it reports no audio output).
// Environment:
//   PIM_VIRTUAL_TIME  1: time moves only while the program waits; 0, empty or unset:
//                     real time; anything else is refused.
//   PIM_INPUT         the input script below; with it the text screen stays in memory
//                     and takes its keys from the script.
//
// Script (PIM_INPUT): events separated by ';', each "<milliseconds>:<action>":
//   key=<name>       press and release (esc, enter, up, down, left, right, home,
//                    pgup, pgdn, lshift, rshift, backspace, space, f1, f12, a letter, digit or one of - = , . /, or sXX
//                    for a hex scan code); the watcher's keys (Space pause, '.' step,
//                    F12 screenshot, the arrows' seeks, ...) are taken as a window takes them
//   down=<name>, up=<name>   press or release only
//   mouse=<x>,<y>,<buttons>  pointer position and button bits
// Example: "1500:key=enter;9000:key=esc".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/text_console.h"
#include "pc/host.h"
#include "pc/keyboard.h"

namespace host {

struct ScriptEvent {
  pc::Nanoseconds at;
  enum Kind { kDown, kUp, kPress, kMouse } kind;
  uint8_t scan = 0;
  bool extended = false;
  int x = 0, y = 0, buttons = 0;
};

// False with the reason in *error when the script does not parse.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error);

class HeadlessHost : public pc::Host {
 public:
  // The terminal console is used for text dialogue when no script is given and
  // standard input/output is a terminal.
  explicit HeadlessHost(std::vector<ScriptEvent> script);
  ~HeadlessHost() override;
  void Pump() override;
  void Present() override;
  void ModeSet(uint16_t mode) override;
  bool OpenTextConsole(std::string* error) override;
  void CloseTextConsole() override;

 private:
  void KeyDown(pc::Key key);
  void KeyUp(pc::Key key);

  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::vector<std::pair<pc::Nanoseconds, ScriptEvent>> releases_;
  std::unique_ptr<TextConsole> terminal_;
  bool terminalOpen_ = false;
};

// The host table's entry: reads PIM_VIRTUAL_TIME and PIM_INPUT, resets the machine to
// the chosen time; null with the reason in *error when the script does not parse.
std::unique_ptr<pc::Host> CreateHeadlessHost(std::string* error);

}  // namespace host
