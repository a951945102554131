/*
 * Reports whether standard input and output are both terminals, and the output terminal's size in
 * character columns and rows.
 */
#include "os/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace os {

bool StdioIsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool TerminalSize(int* columns, int* rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

}  // namespace os
