#include "host/watch/watch_keys.h"

#include <bitset>
#include <cstdio>

#include "host/watch/notices.h"
#include "host/watch/screenshot.h"
#include "host/watch/seek_request.h"
#include "host/watch/volume.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/vga.h"

namespace host::watch {
namespace {

constexpr uint8_t kScanEsc = 0x01, kScanSpace = 0x39, kScanPeriod = 0x34, kScanComma = 0x33, kScanF12 = 0x58,
                  kScanEquals = 0x0D, kScanMinus = 0x0C, kScanPadPlus = 0x4E, kScanPadMinus = 0x4A,
                  kScanM = 0x32, kScanF1 = 0x3B, kScanLeft = 0x4B, kScanRight = 0x4D, kScanPageUp = 0x49,
                  kScanPageDown = 0x51, kScanHome = 0x47, kScanLeftShift = 0x2A, kScanRightShift = 0x36;
constexpr double kSeekNear = 1.0, kSeekFar = 5.0;

std::bitset<128> g_programKeys = std::bitset<128>().set(kScanEsc);
std::bitset<256> g_taken;  // keys whose press the watcher took: their release too
std::string g_folder = ".";
bool g_leftShift = false, g_rightShift = false;  // held, for Shift+arrows

int Index(pc::Key key) { return (key.scanCode & 0x7F) | (key.extended ? 0x80 : 0); }

// The program reads the keyboard itself, in a picture the watcher can control.
bool WatcherKeysLive() { return pc::GraphicsMode() && pc::GetVector(9) != pc::BiosKeyboardRoutine; }

// The window's own keys for the picture (sdl_view_keys.cpp) are listed too.
const char* const kHelp[] = {
    "Space  pause / resume",
    ".  ,   one frame on / back (paused)",
    "Left Right  1 s back / on",
    "Shift+Left Right, PgUp PgDn  5 s",
    "Home   the start",
    "F12    screenshot",
    "+ -    volume",
    "M      mute",
    "F10    scaling mode",
    "F9     CRT look",
    "F11    fullscreen (or Alt+Enter)",
    "Alt+1..4  window 1x-4x",
    "F1     these keys",
};

void Screenshot() {
  std::string saved, error;
  if (SaveScreenshot(g_folder, &saved, &error)) {
    const size_t slash = saved.rfind('/');
    Notify("Saved " + (slash == std::string::npos ? saved : saved.substr(slash + 1)));
    std::fprintf(stderr, "Screenshot saved: %s\n", saved.c_str());
  } else {
    Notify("Screenshot failed");
    std::fprintf(stderr, "Screenshot not saved: %s\n", error.c_str());
  }
}

void Seek(const SeekRequest& request) {
  if (!RequestSeek(request)) Notify("This program offers no seeking");
}

void NotifyVolume() {
  char text[32];
  if (Muted())
    std::snprintf(text, sizeof text, "Muted");
  else
    std::snprintf(text, sizeof text, "Volume %d %%", Volume());
  Notify(text);
}

}  // namespace

void SetProgramKeys(const std::vector<uint8_t>& scans) {
  g_programKeys.reset();
  g_programKeys.set(kScanEsc);
  for (uint8_t scan : scans) g_programKeys.set(scan & 0x7F);
}

void SetScreenshotFolder(const std::string& folder) { g_folder = folder.empty() ? "." : folder; }

Action ActionOf(pc::Key key) {
  const uint8_t scan = key.scanCode & 0x7F;
  if (g_programKeys.test(scan)) return Action::kNone;
  switch (scan) {
    case kScanSpace: return Action::kPause;
    case kScanPeriod: return Action::kStepForward;
    case kScanComma: return Action::kStepBack;
    case kScanF12: return Action::kScreenshot;
    case kScanEquals:
    case kScanPadPlus: return Action::kVolumeUp;
    case kScanMinus:
    case kScanPadMinus: return Action::kVolumeDown;
    case kScanM: return Action::kMute;
    case kScanF1: return Action::kHelp;
    case kScanLeft: return g_leftShift || g_rightShift ? Action::kSeekBackFar : Action::kSeekBack;
    case kScanRight: return g_leftShift || g_rightShift ? Action::kSeekForwardFar : Action::kSeekForward;
    case kScanPageUp: return Action::kSeekBackFar;
    case kScanPageDown: return Action::kSeekForwardFar;
    case kScanHome: return Action::kSeekStart;
    default: return Action::kNone;
  }
}

void Run(Action action) {
  switch (action) {
    case Action::kNone: break;
    case Action::kPause:
      if (pc::TimePaused()) {
        pc::ResumeTime();
        Notify("Playing");
      } else {
        pc::PauseTime();
        Notify("Space resumes, . steps");
      }
      break;
    case Action::kStepForward:
      if (!pc::TimePaused()) pc::PauseTime();
      pc::StepTime();
      break;
    case Action::kStepBack: {
      // The step back pauses from the key on, not when the program takes it, so
      // that a Space after it in the same batch of input resumes rather than pauses.
      const bool seeking = pc::FastRunning();
      if (!RequestSeek({SeekRequest::kStepBack, 0, seeking}))
        Notify("This program offers no seeking");
      else if (!seeking && !pc::TimePaused())
        pc::PauseTime();
      break;
    }
    case Action::kSeekBack: Seek({SeekRequest::kBy, -kSeekNear}); break;
    case Action::kSeekForward: Seek({SeekRequest::kBy, kSeekNear}); break;
    case Action::kSeekBackFar: Seek({SeekRequest::kBy, -kSeekFar}); break;
    case Action::kSeekForwardFar: Seek({SeekRequest::kBy, kSeekFar}); break;
    case Action::kSeekStart: Seek({SeekRequest::kTo, 0}); break;
    case Action::kScreenshot: Screenshot(); break;
    case Action::kVolumeUp:
      SetMuted(false);
      SetVolume(Volume() + kVolumeStep);
      NotifyVolume();
      break;
    case Action::kVolumeDown:
      SetVolume(Volume() - kVolumeStep);
      NotifyVolume();
      break;
    case Action::kMute:
      SetMuted(!Muted());
      NotifyVolume();
      break;
    case Action::kHelp: NotifyLines({std::begin(kHelp), std::end(kHelp)}); break;
  }
}

bool HandleKey(pc::Key key, bool down, bool repeat) {
  const int index = Index(key);
  // Shift goes on to the program too; it is only noted here.
  if (!key.extended && (key.scanCode & 0x7F) == kScanLeftShift) g_leftShift = down;
  if (!key.extended && (key.scanCode & 0x7F) == kScanRightShift) g_rightShift = down;
  if (!down) {
    const bool taken = g_taken.test(index);
    g_taken.reset(index);
    return taken;
  }
  // Esc is the program's: while paused it could never be seen (the program waits
  // for a tick), so it resumes the time as it goes through.
  if ((key.scanCode & 0x7F) == kScanEsc && pc::TimePaused()) pc::ResumeTime();
  if (g_taken.test(index)) {  // held: only the volume keys repeat
    const Action action = ActionOf(key);
    // Held: the volume and seek keys repeat (a held Right scrubs on).
    if (repeat && (action == Action::kVolumeUp || action == Action::kVolumeDown ||
                   action == Action::kSeekBack || action == Action::kSeekForward ||
                   action == Action::kSeekBackFar || action == Action::kSeekForwardFar))
      Run(action);
    return true;
  }
  const Action action = ActionOf(key);
  if (action == Action::kNone) return false;
  // In text mode only the screenshot: every other key belongs to whoever reads
  // the BIOS keyboard there (the set-up screen types letters and spaces).
  if (!WatcherKeysLive() && !(action == Action::kScreenshot && !pc::GraphicsMode())) return false;
  g_taken.set(index);
  Run(action);
  return true;
}

void Reset() {
  g_taken.reset();
  g_leftShift = g_rightShift = false;
  pc::ResumeTime();
  ClearNotices();
}

}  // namespace host::watch
