// What a watcher chose for a program's picture and sound, remembered across runs:
// the scaling mode, the text screen's pixel shape, the CRT look, the window's size
// and fullscreen, the volume and mute. Each program keeps its own file,
// $XDG_CONFIG_HOME/vunt/<program>.conf (~/.config when the variable is unset), so
// that programs never rewrite each other's choices and a damaged file costs one
// program its choices only. The file is lines of `key = value`, written safely
// (a temporary file renamed into place; through a symbolic link, the file it leads
// to). One that cannot be read as settings (damaged, not a regular file, larger than
// 64 KB) is ignored with a one-line note on standard error, never fatal, and kept:
// that run's choices are not written over it.
//
// Environment variables override for one run without changing the file: PIM_SCALE
// (sharp, whole, fill, stretch), PIM_TEXT_PIXELS (4:3, square), PIM_CRT (on, off).
// A choice made during the run (a key) is remembered as usual.
#pragma once
#include <string>

#include "host/view/scale_modes.h"

namespace host {

struct ViewSettings {
  scale::ScaleMode scaleMode = scale::ScaleMode::kSharp;
  bool squareTextPixels = false;  // the 720x400 text screen at 4:3 unless set
  bool crt = false;
  int windowWidth = 0, windowHeight = 0;  // 0: the mode's own size
  bool fullscreen = false;
  int volume = 100;  // percent, 0..100
  bool muted = false;
  bool operator==(const ViewSettings&) const = default;
};

// The file's text for `settings`.
std::string FormatViewSettings(const ViewSettings& settings);
// Reads a file's text; unknown keys are skipped (a newer version's). False with
// the reason (naming the line) when a line or a value is damaged; *settings is then
// unchanged.
bool ParseViewSettings(const std::string& text, ViewSettings* settings, std::string* why);

// The settings file of `program`; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string ViewSettingsPath(const std::string& program);

// The running program's settings.
class ViewSettingsStore {
 public:
  // Reads `path` (empty: nothing to read or write) and applies the environment's
  // overrides. Notes (a file that cannot be read as settings, a bad variable) go to
  // standard error, one line each, prefixed with `program`.
  void Load(const std::string& path, const std::string& program);

  const ViewSettings& Get() const { return current_; }
  // A choice made now: in effect at once, and written at the next Save.
  void SetScaleMode(scale::ScaleMode mode);
  void SetCrt(bool on);
  void SetWindow(int width, int height, bool fullscreen);
  void SetVolume(int percent);  // clamped to 0..100
  void SetMuted(bool muted);

  // Writes the file when something was chosen since the last write; false with the
  // note on standard error when it cannot (the old file stays). A file Load could
  // not read is never written (its note said so): true, and nothing is done.
  bool Save();

 private:
  template <typename T>
  void Choose(T ViewSettings::*field, T value);

  std::string path_, program_;
  ViewSettings current_;  // in effect: the file's, overridden by the environment
  ViewSettings saved_;    // what the file holds (and gets): no overrides
  bool dirty_ = false;
  bool keepFile_ = false;  // the file is there but not settings: never overwritten
};

// The process's store (loaded by the program's start).
ViewSettingsStore& CurrentViewSettings();

}  // namespace host
