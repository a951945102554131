/*
 * Holds the one pending seek request and the seekable state shared between the watcher's keys and
 * the seek machinery, all changes under one mutex. RequestSeek stores a request or merges it into
 * the waiting one, and TakeSeekRequest empties the slot.
 */
#include "host/watch/seek_request.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace host::watch {
namespace {

std::mutex g_mutex;
std::optional<SeekRequest> g_request;
std::atomic<bool> g_seekable{false};
std::atomic<double> g_length{-1};

}  // namespace

void SetSeekable(bool on, double lengthSeconds) {
  std::lock_guard lock(g_mutex);
  g_seekable = on;
  // A length of -1 makes PositionText leave out the total.
  g_length = on ? lengthSeconds : -1;
  // Dropping the waiting request means nothing from a finished seekable part is taken later.
  if (!on) g_request.reset();
}

bool Seekable() { return g_seekable; }
double ProgramLength() { return g_length; }

bool RequestSeek(const SeekRequest& request) {
  std::lock_guard lock(g_mutex);
  if (!g_seekable) return false;
  // Two quick presses of Right go two seconds on, not one.
  if (g_request && g_request->kind == SeekRequest::kBy && request.kind == SeekRequest::kBy)
    g_request->seconds += request.seconds;
  else
    g_request = request;
  return true;
}

std::optional<SeekRequest> TakeSeekRequest() {
  std::lock_guard lock(g_mutex);
  std::optional<SeekRequest> taken;
  // The swap leaves the slot empty, so each request is taken once.
  taken.swap(g_request);
  return taken;
}

const char* PositionText(double seconds, char* text, int size) {
  const double length = g_length;
  if (length >= 0)
    std::snprintf(text, size, "%.1f s / %.1f s", seconds, length);
  else
    std::snprintf(text, size, "%.1f s", seconds);
  return text;
}

}  // namespace host::watch
