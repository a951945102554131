/*
 * Runs the virtual PC without a window: CreateHeadlessHost validates PIM_VIRTUAL_TIME, resets the
 * machine and parses PIM_INPUT into time-sorted events. Each Pump sends the events that are due as
 * key or pointer changes and releases key= presses 50 ms later. Keys pass the watcher before the
 * machine; without a script, text dialogue goes to a terminal console where the platform offers
 * one.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "host/terminal/terminal_console.h"
#include "host/watch/notices.h"
#include "host/watch/watch_keys.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"

namespace host {
namespace {

constexpr pc::Nanoseconds kMs = 1'000'000;
constexpr pc::Nanoseconds kKeyHold = 50 * kMs;

bool KeyByName(const std::string& name, uint8_t* scan, bool* extended) {
  struct Named {
    const char* name;
    uint8_t scan;
    bool extended;
  };
  static const Named kNames[] = {
      {"esc", 0x01, false},    {"enter", 0x1C, false}, {"backspace", 0x0E, false}, {"space", 0x39, false},
      {"tab", 0x0F, false},    {"up", 0x48, true},     {"down", 0x50, true},       {"left", 0x4B, true},
      {"right", 0x4D, true},   {"f12", 0x58, false},   {"lshift", 0x2A, false},    {"f1", 0x3B, false},
      {"rshift", 0x36, false}, {"home", 0x47, true},   {"pgup", 0x49, true},       {"pgdn", 0x51, true},
  };
  for (const Named& n : kNames) {
    if (name == n.name) {
      *scan = n.scan;
      *extended = n.extended;
      return true;
    }
  }
  *extended = false;
  // sXX gives a raw scan code from two hex digits with bit 7 cleared, so s9c yields 0x1C.
  if (name.size() == 3 && name[0] == 's' && std::isxdigit(name[1]) && std::isxdigit(name[2])) {
    *scan = static_cast<uint8_t>(std::strtol(name.c_str() + 1, nullptr, 16) & 0x7F);
    return true;
  }
  if (name.size() == 1) {
    // Characters in scan-code order from 02h, with '?' filling codes that have no character here:
    // q at index 14 gives 10h, and a '?' itself is refused.
    static const char kRows[] = "1234567890-=??qwertyuiop[]??asdfghjkl;'`?\\zxcvbnm,./";
    const char* at = std::strchr(kRows, std::tolower(static_cast<unsigned char>(name[0])));
    if (at && *at != '?') {
      *scan = static_cast<uint8_t>(0x02 + (at - kRows));
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error) {
  std::stringstream all(text);
  std::string item;
  // Empty items are skipped, so a trailing or doubled ';' is harmless.
  while (std::getline(all, item, ';')) {
    if (item.empty()) continue;
    size_t colon = item.find(':'), equals = item.find('=');
    // find returns the first of each; requiring '=' after ':' keeps the action between them.
    if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
      *error = "input script: \"" + item + "\" is not <milliseconds>:<action>=<value>";
      return false;
    }
    ScriptEvent event{};
    char* end = nullptr;
    // strtoll must stop exactly at the colon, so spaces or junk in the time are refused; 1500
    // becomes 1,500,000,000 ns.
    long long ms = std::strtoll(item.c_str(), &end, 10);
    // The time must fit the clock's nanoseconds: at most 9,223,372,036,854 ms.
    if (end != item.c_str() + colon || ms < 0 || ms > std::numeric_limits<pc::Nanoseconds>::max() / kMs) {
      *error = "input script: bad time in \"" + item + "\"";
      return false;
    }
    event.at = ms * kMs;
    std::string action = item.substr(colon + 1, equals - colon - 1);
    std::string value = item.substr(equals + 1);
    if (action == "mouse") {
      event.kind = ScriptEvent::kMouse;
      if (std::sscanf(value.c_str(), "%d,%d,%d", &event.x, &event.y, &event.buttons) != 3) {
        *error = "input script: mouse wants x,y,buttons in \"" + item + "\"";
        return false;
      }
    } else {
      event.kind = action == "key"    ? ScriptEvent::kPress
                   : action == "down" ? ScriptEvent::kDown
                                      : ScriptEvent::kUp;
      // The kind is set before the action is checked; any action other than key, down or up is
      // refused here.
      if ((action != "key" && action != "down" && action != "up") ||
          !KeyByName(value, &event.scan, &event.extended)) {
        *error = "input script: unknown action or key in \"" + item + "\"";
        return false;
      }
    }
    events->push_back(event);
  }
  // Stable, so events with the same time keep their written order; new events are sorted in among
  // any already in *events.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
  return true;
}

std::unique_ptr<pc::Host> CreateHeadlessHost(std::string* error) {
  // 1 or 0; unset or empty is real time. Anything else is a mistake that would
  // silently give a run of another kind.
  const char* virtualTime = std::getenv("PIM_VIRTUAL_TIME");
  const std::string timeChoice = virtualTime ? virtualTime : "";
  if (timeChoice != "" && timeChoice != "0" && timeChoice != "1") {
    *error = "PIM_VIRTUAL_TIME=" + timeChoice + ": give 1 (virtual time) or 0 (real time)";
    return nullptr;
  }
  const bool useVirtual = timeChoice == "1";
  // The machine is reset before the script is parsed, so a bad script still leaves it reset.
  pc::ResetMachine({.virtualTime = useVirtual});
  std::vector<ScriptEvent> script;
  const char* input = std::getenv("PIM_INPUT");
  if (input && !ParseInputScript(input, &script, error)) return nullptr;
  return std::make_unique<HeadlessHost>(std::move(script));
}

HeadlessHost::HeadlessHost(std::vector<ScriptEvent> script) : script_(std::move(script)) {
  watch::Reset();
  // Only without a script is a terminal console made; it may still be null where the platform has
  // none.
  if (script_.empty()) terminal_ = MakeTerminalConsole();
}

HeadlessHost::~HeadlessHost() { CloseTextConsole(); }

void HeadlessHost::Pump() {
  if (terminalOpen_) terminal_->Pump();
  // The script runs on the host's time, which goes on while the machine is paused.
  pc::Nanoseconds now = pc::HostNow();
  // Due releases go first, so a release and a new press at the same instant reach the machine in
  // that order.
  for (auto it = releases_.begin(); it != releases_.end();) {
    if (it->first <= now) {
      KeyUp({it->second.scan, it->second.extended});
      it = releases_.erase(it);
    } else {
      ++it;
    }
  }
  while (next_ < script_.size() && script_[next_].at <= now) {
    const ScriptEvent& e = script_[next_++];
    switch (e.kind) {
      case ScriptEvent::kPress: {
        // A key still held from an earlier press is let go first: two presses are
        // two, however close, as a keyboard gives them.
        const auto held = std::find_if(releases_.begin(), releases_.end(), [&e](const auto& r) {
          return r.second.scan == e.scan && r.second.extended == e.extended;
        });
        if (held != releases_.end()) {
          KeyUp({e.scan, e.extended});
          releases_.erase(held);
        }
        KeyDown({e.scan, e.extended});
        // The release is timed from when Pump saw the press, not from its scripted time, so a late
        // call still holds the key 50 ms.
        releases_.emplace_back(now + kKeyHold, e);
        break;
      }
      case ScriptEvent::kDown: KeyDown({e.scan, e.extended}); break;
      case ScriptEvent::kUp: KeyUp({e.scan, e.extended}); break;
      case ScriptEvent::kMouse: pc::SetPointer(e.x, e.y, static_cast<uint8_t>(e.buttons)); break;
    }
  }
}

// Scripted keys pass the watcher first, as a window's keys do.
void HeadlessHost::KeyDown(pc::Key key) {
  // A true from the watcher means it took the key, and the machine does not see it.
  if (!watch::HandleKey(key, true)) pc::KeyDown(key);
}

void HeadlessHost::KeyUp(pc::Key key) {
  if (!watch::HandleKey(key, false)) pc::KeyUp(key);
}

void HeadlessHost::ModeSet(uint16_t mode) {
  // Any mode but 3 (80x25 text) counts as graphics; the start is stamped with the machine's clock,
  // unlike the script's host clock.
  if (mode != 0x0003) watch::MarkGraphicsStart(pc::Now());
}

void HeadlessHost::Present() {
  if (terminalOpen_) terminal_->Present();
}

bool HeadlessHost::OpenTextConsole(std::string* error) {
  if (!script_.empty()) return true;  // scripted: the text screen stays in memory
  if (!terminal_) {                   // a system without a terminal host (Windows)
    if (error) *error = "no terminal to show the text screen on";
    return false;
  }
  // An open console is not reopened; a failed open is retried on the next call.
  if (!terminalOpen_) terminalOpen_ = terminal_->Open(error);
  return terminalOpen_;
}

void HeadlessHost::CloseTextConsole() {
  if (terminalOpen_) terminal_->Close();
  terminalOpen_ = false;
}

}  // namespace host
