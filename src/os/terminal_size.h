// What the choice of a place for text mode asks the operating system: is there a
// terminal, and how big is it (posix/terminal_size.cpp; Windows has no terminal for
// the text screen and always answers no).
#pragma once

namespace os {

// Standard input and output are both a terminal.
bool StdioIsTerminal();
// The size in characters of the terminal on standard output; false when unknown.
bool TerminalSize(int* columns, int* rows);

}  // namespace os
