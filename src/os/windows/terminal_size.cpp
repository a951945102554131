// Windows has no terminal for the text screen: a console window is not one the
// terminal host can draw on, so text mode is always shown in the program's window.
#include "os/terminal_size.h"

namespace os {

bool StdioIsTerminal() { return false; }

bool TerminalSize(int*, int*) { return false; }

}  // namespace os
