/*
 * Keeps one notice at a time under a mutex, with its start on the host's clock and its hold, and
 * turns its age into lines and opacity; a separate atomic graphics start, on machine time, gives
 * the position that the pause line shows.
 */
#include "host/watch/notices.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "host/watch/seek_request.h"

namespace host::watch {
namespace {

// Shown at full strength this long, then fading out over kFade.
constexpr pc::Nanoseconds kHold = 1'500'000'000;
constexpr pc::Nanoseconds kFade = 500'000'000;
constexpr pc::Nanoseconds kHelpHold = 6'000'000'000;

std::mutex g_mutex;
std::vector<std::string> g_lines;
pc::Nanoseconds g_since = 0, g_hold = 0;
std::atomic<pc::Nanoseconds> g_graphicsStart{-1};

std::string PauseLine() {
  char position[64];
  return std::string("Paused ") + PositionText(GraphicsSeconds(), position, sizeof position);
}

}  // namespace

void Notify(const std::string& text) { NotifyLines({text}); }

void NotifyLines(const std::vector<std::string>& lines) {
  std::lock_guard lock(g_mutex);
  g_lines = lines;
  g_since = pc::HostNow();
  // More than one line is the key list and stays longer; a new notice replaces the old one.
  g_hold = lines.size() > 1 ? kHelpHold : kHold;
}

Shown ShownAt(pc::Nanoseconds now) {
  std::lock_guard lock(g_mutex);
  Shown shown;
  const pc::Nanoseconds age = now - g_since;
  if (!g_lines.empty() && age < g_hold + kFade) {
    shown.lines = g_lines;
    // Fades linearly over kFade: 250 ms into the fade, 255 * 250 / 500 = 127.
    shown.alpha = age < g_hold ? 255 : static_cast<int>(255 * (g_hold + kFade - age) / kFade);
  }
  // While paused the pause line stays, under whatever else is said.
  if (pc::TimePaused()) {
    shown.lines.push_back(PauseLine());
    shown.alpha = 255;
  }
  return shown;
}

void SetGraphicsStart(pc::Nanoseconds t) { g_graphicsStart = t; }

void MarkGraphicsStart(pc::Nanoseconds t) {
  pc::Nanoseconds none = -1;
  // Only the first mark since a clear counts; SetGraphicsStart overwrites unconditionally.
  g_graphicsStart.compare_exchange_strong(none, t);
}

double GraphicsSeconds() {
  const pc::Nanoseconds start = g_graphicsStart;
  return start < 0 ? 0.0 : static_cast<double>(pc::Now() - start) / 1e9;
}

void ClearNotices() {
  std::lock_guard lock(g_mutex);
  g_lines.clear();
  // Also forgets the graphics start, so the next mark counts again.
  g_graphicsStart = -1;
}

}  // namespace host::watch
