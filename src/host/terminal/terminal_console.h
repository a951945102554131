// The terminal as the virtual PC's text screen: the 80x25 cells drawn with curses
// (CGA colours to colour pairs, code page 437 lines and shades to the terminal's
// line drawing), terminal keys turned into BIOS key words.
//
// One console per process. While it is open the terminal is in raw mode; Close
// puts it back, and so does exit() should the program end without closing it.
// SIGINT/SIGTERM/SIGHUP stop the program as Esc does (host/stop_signals.h); should
// a second one end the process at once, the terminal's modes are put back then too.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/text_console.h"

namespace host {

class TerminalConsole : public TextConsole {
 public:
  TerminalConsole() = default;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  ~TerminalConsole() override;

  // Needs a terminal on standard input and output of at least 80x25; otherwise
  // false with the reason in *error.
  bool Open(std::string* error) override;
  void Close() override;

  // Draws the text screen when it changed since the last call.
  void Present() override;
  // Takes the keys typed so far into the BIOS keyboard buffer.
  void Pump() override;

  // What a key read from curses becomes (0: nothing).
  static uint16_t BiosKeyFor(int key);

 private:
  bool open_ = false;
  bool drawn_ = false;
  uint32_t lastChanges_ = 0;
};

// The real terminal as a text console; Open fails when standard input/output is no terminal.
std::unique_ptr<TextConsole> MakeTerminalConsole();

}  // namespace host
