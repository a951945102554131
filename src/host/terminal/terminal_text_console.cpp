// The curses console behind the hosts' text-console interface.
#include "host/terminal/terminal_console.h"
#include "host/text_console.h"

namespace host {
namespace {

class TerminalTextConsole : public TextConsole {
 public:
  bool Open(std::string* why) override { return console_.Open(why); }
  void Close() override { console_.Close(); }
  void Present() override { console_.Present(); }
  void Pump() override { console_.Pump(); }

 private:
  TerminalConsole console_;
};

}  // namespace

std::unique_ptr<TextConsole> MakeTerminalConsole() { return std::make_unique<TerminalTextConsole>(); }

}  // namespace host
