// The progress line on standard error: frames done of the total, speed as a
// multiple of real time, time left. Shown only when standard error is a terminal.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace record {

// One line (no line break): a bar, frames done / total (total 0: not known),
// speed, and the time left. seconds is the real time spent so far.
std::string ProgressLine(int64_t done, int64_t total, double seconds, double framesPerSecond);

class Progress {
 public:
  explicit Progress(bool show);
  void SetTotal(int64_t total) { total_ = total; }
  // At most every 100 ms of real time.
  void Update(int64_t done);
  // The last line, ended: what is printed after it starts on a line of its own.
  // Only the first call prints.
  void Finish(int64_t done);
  // Ends the line of a bar left unfinished (a failure, a stop), so that the message
  // that follows starts on a line of its own; nothing when no bar line is open.
  void Break();
  bool Shown() const { return show_; }

 private:
  bool show_;
  bool finished_ = false;
  bool drawn_ = false;  // a bar line is on the screen
  int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace record
