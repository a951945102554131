// Built instead of terminal_console.cpp where there is no curses (Windows, or a
// system without its development files): text mode is shown in the window only.
#include "host/terminal/terminal_console.h"

namespace host {

std::unique_ptr<TextConsole> MakeTerminalConsole() { return nullptr; }

}  // namespace host
