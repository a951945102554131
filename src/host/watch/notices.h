// Short notices for the watcher (paused, volume, a saved screenshot), shown on top of
// the window by the host at present time: never in display memory, frame dumps,
// screenshots or recordings.
#pragma once
#include <string>
#include <vector>

#include "pc/clock.h"

namespace host::watch {

// Shows text from the host's time now on; it fades after a while.
void Notify(const std::string& text);
// Shows the key list until the next notice or a while.
void NotifyLines(const std::vector<std::string>& lines);
// The lines to show at the host's time `now` and their opacity (0..255); empty
// when there is nothing. While paused the pause line stays.
struct Shown {
  std::vector<std::string> lines;
  int alpha = 0;
  bool operator==(const Shown&) const = default;
};
Shown ShownAt(pc::Nanoseconds now);
// The graphics part began at machine time t (its positions count from there).
void MarkGraphicsStart(pc::Nanoseconds t);
// The same, said by whoever knows better (the seek machinery: where the part it
// re-runs begins), over what a mode change marked.
void SetGraphicsStart(pc::Nanoseconds t);
// Seconds of machine time since the graphics part began (0 before it).
double GraphicsSeconds();
void ClearNotices();

}  // namespace host::watch
