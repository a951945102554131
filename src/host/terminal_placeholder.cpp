// Until the curses console lands: no terminal.
#include "host/text_console.h"

namespace host {
namespace {
class NoTerminal : public TextConsole {
 public:
  bool Open(std::string* why) override {
    *why = "no terminal support";
    return false;
  }
  void Close() override {}
  void Present() override {}
  void Pump() override {}
};
}  // namespace
std::unique_ptr<TextConsole> MakeTerminalConsole() { return std::make_unique<NoTerminal>(); }
}  // namespace host
