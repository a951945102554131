/*
 * Chooses where text mode is shown. A terminal counts as usable when stdin and stdout are
 * terminals, TERM is set and not "dumb", and the terminal has at least pc::kTextColumns by
 * pc::kTextRows cells. PIM_TEXT set to "window" or "terminal" forces the place; unset, the
 * terminal is used only when usable.
 */
#include "host/sdl/text_choice.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "pc/text_screen.h"

namespace host {

bool ChooseTextPlace(TextChoice* choice, std::string* error) {
  *choice = TextChoice{};
  const char* term = std::getenv("TERM");
  const bool isTerminal =
      isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term && std::string(term) != "dumb";
  bool bigEnough = true;
  winsize size{};
  // A failed size query or a reported width of zero leaves the terminal counted as big enough.
  if (isTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      (size.ws_col < pc::kTextColumns || size.ws_row < pc::kTextRows))
    bigEnough = false;
  choice->terminalUsable = isTerminal && bigEnough;

  const char* wanted = std::getenv("PIM_TEXT");
  const std::string value = wanted ? wanted : "";
  if (value == "window") {
    choice->place = TextPlace::kWindow;
  } else if (value == "terminal") {
    choice->place = TextPlace::kTerminal;
  } else if (value.empty()) {
    choice->place = choice->terminalUsable ? TextPlace::kTerminal : TextPlace::kWindow;
    // The note is set only when a real terminal is rejected for its size.
    if (isTerminal && !bigEnough)
      choice->note = "the terminal has " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
                     " characters (80x25 are needed): text mode is shown in the window";
  } else {
    *error = "PIM_TEXT=" + value + " is not a place for text mode (use window or terminal)";
    return false;
  }
  return true;
}

}  // namespace host
