/*
 * Decides where text mode goes. Standard I/O must be a terminal with a real TERM that is large
 * enough for the text screen; PIM_TEXT then overrides that. A note is filled only when the default
 * falls back to the window because the terminal is too small.
 */
#include "host/choice/text_choice.h"

#include <cstdlib>

#include "os/terminal_size.h"
#include "pc/text_screen.h"

namespace host {

bool ChooseTextPlace(TextChoice* choice, std::string* error) {
  *choice = TextChoice{};
  const char* term = std::getenv("TERM");
  const bool isTerminal = os::StdioIsTerminal() && term && *term && std::string(term) != "dumb";
  bool bigEnough = true;
  int columns = 0, rows = 0;
  // A failed size query, or one that reports 0 columns, leaves bigEnough true, so an unknown size
  // does not rule the terminal out. A terminal short in either columns or rows is too small.
  if (isTerminal && os::TerminalSize(&columns, &rows) && columns > 0 &&
      (columns < pc::kTextColumns || rows < pc::kTextRows))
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
    if (isTerminal && !bigEnough)
      choice->note = "the terminal has " + std::to_string(columns) + "x" + std::to_string(rows) +
                     " characters (80x25 are needed): text mode is shown in the window";
  } else {
    *error = "PIM_TEXT=" + value + " is not a place for text mode (use window or terminal)";
    return false;
  }
  return true;
}

}  // namespace host
