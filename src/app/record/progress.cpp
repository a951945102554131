/*
 * Draws the recorder's progress on standard error as one line rewritten in place by a carriage
 * return and an erase-to-end-of-line escape. ProgressLine builds the text from counts and elapsed
 * time; Progress keeps the start time, limits Update to one redraw per 100 ms, and through
 * finished_ lets only the first Finish or Break end the line, after which every call does nothing.
 */
#include "app/record/progress.h"

#include <algorithm>
#include <cstdio>

namespace record {
namespace {

std::string Clock(double seconds) {
  // Rounds to whole seconds and prints minutes:seconds: 125.6 gives 126, shown "2:06".
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string ProgressLine(int64_t done, int64_t total, double seconds, double framesPerSecond) {
  constexpr int kBar = 30;
  std::string bar(kBar, '.');
  if (total > 0) {
    // 450 of 1800 frames fills 7 of 30 cells (7.5 truncated); the min caps the bar when done
    // passes total.
    const int64_t filled = std::min<int64_t>(kBar, done * kBar / total);
    bar.replace(0, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  }
  const double played = done / framesPerSecond;
  const double speed = seconds > 0 ? played / seconds : 0.0;
  char text[160];
  if (total > 0) {
    // Extrapolates the rate so far: 10 s for 450 of 1800 frames leaves 10 * 1350 / 450 = 30 s.
    const double left = done > 0 && done < total ? seconds * static_cast<double>(total - done) / done : 0.0;
    // The first second is mostly start-up: no guess at the time left yet.
    const std::string leftText = seconds >= 1.0 || done >= total ? Clock(left) : "-:--";
    std::snprintf(text, sizeof text, "[%s] %lld/%lld frames  %.1fx real time  %s left", bar.c_str(),
                  static_cast<long long>(done), static_cast<long long>(total), speed, leftText.c_str());
  } else {
    std::snprintf(text, sizeof text, "%lld frames  %.1fx real time", static_cast<long long>(done), speed);
  }
  return text;
}

Progress::Progress(bool show) : show_(show), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::Update(int64_t done) {
  if (!show_ || finished_) return;
  const auto now = std::chrono::steady_clock::now();
  // last_ starts at start_, so nothing is drawn in the first 100 ms.
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // 60000/1001, about 59.94 frames per second, converts frames into intro seconds for the speed
  // figure.
  std::fprintf(stderr, "\r%s\x1b[K", ProgressLine(done, total_, seconds, 60000.0 / 1001.0).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Break() {
  if (!show_ || finished_) return;
  finished_ = true;
  if (drawn_) std::fputc('\n', stderr);
}

void Progress::Finish(int64_t done) {
  if (!show_ || finished_) return;
  finished_ = true;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // done passed as the total draws a full bar and no time left.
  std::fprintf(stderr, "\r%s\x1b[K\n", ProgressLine(done, done, seconds, 60000.0 / 1001.0).c_str());
}

}  // namespace record
