// Where the SDL host shows text mode: in the terminal the program was started
// from, or drawn in its window.
#pragma once
#include <string>

namespace host {

enum class TextPlace { kTerminal, kWindow };

struct TextChoice {
  TextPlace place = TextPlace::kWindow;
  bool terminalUsable = false;  // standard input and output are a terminal of 80x25 or more
  std::string note;             // one line for standard error, or empty
};

// PIM_TEXT=window or PIM_TEXT=terminal decides; unset, the terminal is used when it
// is usable. False with the reason for any other value.
bool ChooseTextPlace(TextChoice* choice, std::string* error);

}  // namespace host
