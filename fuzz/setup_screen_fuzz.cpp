// The sound set-up screen driven by arbitrary keys. When it is answered, every
// stored value must be one its lists offer (or a typed number within its limits),
// and what it did not ask keeps its default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/drivers.h"
#include "kit/kit.h"
#include "kit/settings.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

// Keys the screen reacts to, and some it must ignore.
constexpr uint16_t kKeys[] = {pc::kBiosEnter,    pc::kBiosEscape,    pc::kBiosBackspace,
                              pc::kBiosUp,       pc::kBiosDown,      0x4700 /* Home */,
                              0x4F00 /* End */,  0x4900 /* PgUp */,  0x5100 /* PgDn */,
                              0x4B00 /* Left */, 0x4D00 /* Right */, 0x0231 /* 1 */,
                              0x0B30 /* 0 */,    0x0A39 /* 9 */,     0x1E61 /* a */,
                              0x2166 /* f */,    0x2267 /* g */,     0x3920 /* space */};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

class FuzzHost : public pc::Host {
 public:
  const uint8_t* data = nullptr;
  size_t size = 0, at = 0;
  bool audio = false;
  bool HasAudioOutput() override { return audio; }
  bool OpenTextConsole(std::string*) override { return true; }
  // One key whenever the screen waits for one; Esc once the input is used up.
  void Pump() override {
    if (pc::BiosKeyAvailable()) return;
    if (at >= size) {
      pc::BiosPushKey(pc::kBiosEscape);
      return;
    }
    const uint8_t b = data[at++];
    if (b < 0xF0 || at + 2 > size) {
      pc::BiosPushKey(kKeys[b % kKeyCount]);
    } else {  // any key word at all
      pc::BiosPushKey(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
      at += 2;
    }
  }
};

FuzzHost g_host;

bool In(const int* values, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (values[i] == value) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::ResetMachine({.virtualTime = true});
  pc::InstallHost(&g_host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_host.audio = data[0] & 1;
  g_host.data = data + 1;
  g_host.size = size - 1;
  g_host.at = 0;
  kit::Startup();
  const kit::SoundSetup before = kit::Settings();
  // Bounded: every key either moves the screen on or is ignored, and Esc ends it.
  const bool answered = kit::Config();
  while (pc::BiosKeyAvailable()) pc::BiosReadKey();
  const kit::SoundSetup& s = kit::Settings();
  if (!answered) return 0;

  if (kit::CardEntryIndex(s.deviceNumber, s.cardType) < 0) std::abort();
  const kit::Driver& d = kit::DriverInfo(s.deviceNumber);
  static constexpr int kIrqs[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 15};
  static constexpr int kDmas[] = {0, 1, 3, 5, 6, 7};
  if (d.questions & kit::kAskPort) {
    // Esc in the typed "Other" entry abandons only that question: the port keeps its value.
    if (!In(d.ports, d.portCount, s.port) && s.port != before.port && (s.port < 0 || s.port > 0xFFF))
      std::abort();
  } else if (s.port != before.port) {
    std::abort();
  }
  if ((d.questions & kit::kAskIrq) ? !In(kIrqs, 10, s.irq) : s.irq != before.irq) std::abort();
  if ((d.questions & kit::kAskDma) ? !In(kDmas, 6, s.dma) : s.dma != before.dma) std::abort();
  if ((d.questions & kit::kAskRate) ? (s.mixingRate < 0 || s.mixingRate > 65535)
                                    : s.mixingRate != before.mixingRate)
    std::abort();
  if (d.questions & kit::kAskMode) {
    const int channels = s.outputMode & (kit::kModeMono | kit::kModeStereo);
    const int bits = s.outputMode & (kit::kMode8Bit | kit::kMode16Bit);
    if ((channels != kit::kModeMono && channels != kit::kModeStereo) ||
        (bits != kit::kMode8Bit && bits != kit::kMode16Bit) || (s.outputMode & ~d.modes) != 0)
      std::abort();
  } else if (s.outputMode != before.outputMode) {
    std::abort();
  }
  return 0;
}
