// The kit's sound device: started by Init from the settings, shut by Close. The
// device's mixing, the module player, the seek replay and the timer callbacks are
// in files of their own; kit_internal.h holds what they share and its locking.
#include "kit/kit.h"

#include <algorithm>
#include <mutex>

#include "kit/drivers.h"
#include "kit/kit_internal.h"
#include "pc/clock.h"
#include "pc/host.h"

namespace kit {

KitState g_kit;

namespace {

void CloseDevice() {
  bool hostAudio;
  {
    std::lock_guard lock(g_kit.mutex);
    hostAudio = g_kit.device.open && !g_kit.device.noSound;
    g_kit.device.open = false;
  }
  if (hostAudio) pc::CurrentHost().CloseAudio();
}

}  // namespace

bool Startup() {
  Close();
  Settings() = SoundSetup{};
  SetLastError(kOk);
  return true;
}

bool Init() {
  CloseDevice();
  const SoundSetup s = Settings();
  DriverValues v;
  int driver = s.deviceNumber;
  if (driver < 0 || driver >= kDriverCount) {
    // -1 asks for detection; a number outside the table (a hand-made file) is
    // treated the same way rather than read past the table.
    driver = DetectFirst(&v);
  } else {
    v = OwnValues(driver);
    DriverValues found;
    if (s.cardType == -1 && s.port == -1 && s.irq == -1 && s.dma == -1 && DetectDriver(driver, &found))
      v = found;
  }
  if (s.cardType != -1) v.cardType = s.cardType;
  if (s.port != -1) v.port = s.port;
  if (s.irq != -1) v.irq = s.irq;
  if (s.dma != -1) v.dma = s.dma;

  Device d;
  d.driver = driver;
  d.values = v;
  // The mixer takes 8..192 kHz; a rate typed outside that is brought to the nearest.
  d.rate = std::clamp<int32_t>(s.mixingRate, kMinRate, kMaxRate);
  const SoundChoice choice = CurrentSoundChoice();
  if (choice == SoundChoice::kNever || (driver == kNoSoundDriver && choice == SoundChoice::kSettings)) {
    d.noSound = true;
    d.startTime = pc::Now();
    d.open = true;
    std::lock_guard lock(g_kit.mutex);
    g_kit.device = d;
    g_kit.rendered = 0;
    return true;
  }

  // Mixed whatever the card: "No Sound" has no output modes of its own, so the
  // music is mixed in the default stereo 16-bit.
  const bool forced = driver == kNoSoundDriver;
  const int mode = forced ? 0 : s.outputMode;
  if (mode & ~DriverInfo(driver).modes) return Fail(kUnsupportedOutputMode);
  d.noSound = false;
  // Mode 0, or one that names no channel layout or sample size: stereo, 16-bit.
  d.channels = (mode & kModeStereo) || !(mode & kModeMono) ? 2 : 1;
  d.bits = (mode & kMode8Bit) && !(mode & kMode16Bit) ? 8 : 16;
  pc::Host& host = pc::CurrentHost();
  if (!host.HasAudioOutput()) return Fail(kDeviceNotAvailable);
  pc::AudioFormat format{d.rate, d.channels, d.bits};
  {
    std::lock_guard lock(g_kit.mutex);
    g_kit.device = d;
    g_kit.rendered = 0;
  }
  if (!host.OpenAudio(&format, &g_audio)) return Fail(kHardwareFailure);
  std::lock_guard lock(g_kit.mutex);
  g_kit.device.rate = std::clamp(format.rate, kMinRate, kMaxRate);
  g_kit.device.channels = format.channels == 1 ? 1 : 2;
  g_kit.device.bits = format.bits == 8 ? 8 : 16;
  g_kit.device.open = true;
  return true;
}

bool Close() {
  RemoveTimerCallbacks();
  CloseDevice();
  std::lock_guard lock(g_kit.mutex);
  g_kit.playing = nullptr;
  for (Module* m : g_kit.modules) delete m;
  g_kit.modules.clear();
  g_kit.marks.clear();
  return true;
}

}  // namespace kit
