#include "host/view/view_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "os/safe_file.h"
#include "os/settings_place.h"

namespace host {

std::string ViewSettingsPath(const std::string& program) { return os::UserSettingsPath(program); }

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool ParseInt(const std::string& s, int low, int high, int* out) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::atoi(s.c_str());
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

bool ParseOnOff(const std::string& s, bool* out) {
  if (s == "on" || s == "1" || s == "yes") {
    *out = true;
    return true;
  }
  if (s == "off" || s == "0" || s == "no") {
    *out = false;
    return true;
  }
  return false;
}

bool ParseTextPixels(const std::string& s, bool* square) {
  if (s != "square" && s != "4:3") return false;
  *square = s == "square";
  return true;
}

}  // namespace

std::string FormatViewSettings(const ViewSettings& s) {
  // 0x0 is the mode's own size (and all a program without a window, the headless
  // host, has): nothing to remember.
  const bool known = s.windowWidth > 0 && s.windowHeight > 0;
  std::ostringstream out;
  out << "# Picture and sound choices, rewritten when they change.\n"
      << "scale = " << scale::ScaleModeName(s.scaleMode) << "\n"
      << "text_pixels = " << (s.squareTextPixels ? "square" : "4:3") << "\n"
      << "crt = " << (s.crt ? "on" : "off") << "\n"
      << (known ? "window = " + std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight) + "\n"
                : std::string())
      << "fullscreen = " << (s.fullscreen ? "on" : "off") << "\n"
      << "volume = " << s.volume << "\n"
      << "mute = " << (s.muted ? "on" : "off") << "\n";
  return out.str();
}

bool ParseViewSettings(const std::string& text, ViewSettings* settings, std::string* why) {
  ViewSettings s = *settings;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    bool ok = eq != std::string::npos;
    if (ok) {
      const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
      if (key == "scale") {
        ok = scale::ParseScaleMode(value, &s.scaleMode);
      } else if (key == "text_pixels") {
        ok = ParseTextPixels(value, &s.squareTextPixels);
      } else if (key == "crt") {
        ok = ParseOnOff(value, &s.crt);
      } else if (key == "window") {
        const size_t x = value.find('x');
        ok = x != std::string::npos && ParseInt(value.substr(0, x), 0, 32767, &s.windowWidth) &&
             ParseInt(value.substr(x + 1), 0, 32767, &s.windowHeight);
      } else if (key == "fullscreen") {
        ok = ParseOnOff(value, &s.fullscreen);
      } else if (key == "volume") {
        ok = ParseInt(value, 0, 100, &s.volume);
      } else if (key == "mute") {
        ok = ParseOnOff(value, &s.muted);
      }
    }
    if (!ok) {
      *why = "line " + std::to_string(number) + " is damaged";
      return false;
    }
  }
  *settings = s;
  return true;
}

namespace {

// No settings file of this program comes near this; a larger one is not one of its files.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

enum class FileRead { kRead, kMissing, kRefused };

// The text of the settings file at `path`; kRefused with the reason when something is
// there that is not a settings file to read.
FileRead ReadSettingsFile(const std::string& path, std::string* text, std::string* why) {
  // The path is UTF-8 (on Windows too, where a narrow name would be the ANSI code page).
  const std::filesystem::path name(reinterpret_cast<const char8_t*>(path.c_str()));
  std::error_code error;
  const std::filesystem::file_status kind = std::filesystem::status(name, error);
  if (kind.type() == std::filesystem::file_type::not_found) return FileRead::kMissing;
  if (error) {
    *why = error.message();
    return FileRead::kRefused;
  }
  // Asked before opening: opening a FIFO waits for a writer, and a device such as
  // /dev/zero never ends.
  if (!std::filesystem::is_regular_file(kind)) {
    *why = "it is not a regular file";
    return FileRead::kRefused;
  }
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (!error && size > kMaxFileBytes) {
    *why = "it is larger than 64 KB";
    return FileRead::kRefused;
  }
  errno = 0;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    *why = std::strerror(errno ? errno : EIO);
    return FileRead::kRefused;
  }
  // At most one byte over the limit, for a file that grows while it is read.
  std::string bytes(kMaxFileBytes + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) {
    *why = "it cannot be read";
    return FileRead::kRefused;
  }
  bytes.resize(static_cast<size_t>(file.gcount()));
  if (bytes.size() > kMaxFileBytes) {
    *why = "it is larger than 64 KB";
    return FileRead::kRefused;
  }
  *text = std::move(bytes);
  return FileRead::kRead;
}

}  // namespace

void ViewSettingsStore::Load(const std::string& path, const std::string& program) {
  path_ = path;
  program_ = program;
  saved_ = ViewSettings{};
  dirty_ = false;
  keepFile_ = false;
  if (!path.empty()) {
    std::string text, why;
    const FileRead read = ReadSettingsFile(path, &text, &why);
    // A file that is not settings is the user's (or, through a link, anything at
    // all): it is kept as it is and this run's choices are not written. Moving it
    // aside to make room would leave a renamed file the user never asked for.
    if (read == FileRead::kRefused || (read == FileRead::kRead && !ParseViewSettings(text, &saved_, &why))) {
      keepFile_ = true;
      std::fprintf(stderr, "%s: ignoring the settings file %s: %s; this run's choices are not saved\n",
                   program.c_str(), path.c_str(), why.c_str());
    }
  }
  current_ = saved_;
  auto note = [&](const char* variable, const char* value) {
    std::fprintf(stderr, "%s: ignoring %s=%s (not a known value)\n", program.c_str(), variable, value);
  };
  if (const char* v = std::getenv("PIM_SCALE"); v && *v && !scale::ParseScaleMode(v, &current_.scaleMode))
    note("PIM_SCALE", v);
  if (const char* v = std::getenv("PIM_TEXT_PIXELS");
      v && *v && !ParseTextPixels(v, &current_.squareTextPixels))
    note("PIM_TEXT_PIXELS", v);
  if (const char* v = std::getenv("PIM_CRT"); v && *v && !ParseOnOff(v, &current_.crt)) note("PIM_CRT", v);
}

// A choice takes effect at once and is written only when it changes the file.
template <typename T>
void ViewSettingsStore::Choose(T ViewSettings::*field, T value) {
  current_.*field = value;
  if (saved_.*field == value) return;
  saved_.*field = value;
  dirty_ = true;
}

void ViewSettingsStore::SetScaleMode(scale::ScaleMode mode) { Choose(&ViewSettings::scaleMode, mode); }

void ViewSettingsStore::SetCrt(bool on) { Choose(&ViewSettings::crt, on); }

void ViewSettingsStore::SetWindow(int width, int height, bool fullscreen) {
  Choose(&ViewSettings::windowWidth, std::clamp(width, 0, 32767));
  Choose(&ViewSettings::windowHeight, std::clamp(height, 0, 32767));
  Choose(&ViewSettings::fullscreen, fullscreen);
}

void ViewSettingsStore::SetVolume(int percent) { Choose(&ViewSettings::volume, std::clamp(percent, 0, 100)); }

void ViewSettingsStore::SetMuted(bool muted) { Choose(&ViewSettings::muted, muted); }

bool ViewSettingsStore::Save() {
  if (!dirty_ || path_.empty() || keepFile_) return true;
  const std::string text = FormatViewSettings(saved_);
  if (!os::MakeFolders(path_.substr(0, path_.find_last_of(os::kFolderSeparators))) ||
      !os::WriteFileSafely(path_.c_str(), text.data(), text.size())) {
    std::fprintf(stderr, "%s: cannot save the settings file %s: %s\n", program_.c_str(), path_.c_str(),
                 std::strerror(errno));
    return false;
  }
  dirty_ = false;
  return true;
}

ViewSettingsStore& CurrentViewSettings() {
  static ViewSettingsStore store;
  return store;
}

}  // namespace host
