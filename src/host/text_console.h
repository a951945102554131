// Where the 80x25 text screen is shown while a program talks to the user in text
// mode (the sound set-up dialogue): the real terminal, or memory with scripted keys.
#pragma once
#include <string>

namespace host {

class TextConsole {
 public:
  virtual ~TextConsole() = default;
  virtual bool Open(std::string* error) = 0;
  virtual void Close() = 0;
  virtual void Present() = 0;  // draws the text screen if it changed
  virtual void Pump() = 0;     // takes typed keys into the BIOS keyboard buffer
};

}  // namespace host
