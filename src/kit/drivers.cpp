/*
 * Holds the fixed table of the six drivers, flattens their card names at compile time into the
 * set-up screen's list, and answers detection. DetectFirst walks the drivers in table order
 * through DetectDriver. Only the Sound Blaster entry and "No Sound" ever answer, so it yields 4
 * when the host has an audio output and 5 otherwise.
 */
#include "kit/drivers.h"

#include "pc/host.h"

namespace kit {
namespace {

// clang-format off
constexpr Driver kDrivers[kDriverCount] = {
    {{"Gravis UltraSound (GF1 Hardware mixing)", "GUS PnP (AMD Interwave Hardware mixing)"},
     2, 0x11, 0xB, {0x210, 0x220, 0x230, 0x240, 0x250, 0x260}, 6, 0x220, -1, -1},
    {{"Gravis UltraSound (software mixing)"},
     1, 0x3F, 0xF, {0x210, 0x220, 0x230, 0x240, 0x250, 0x260}, 6, 0x220, 7, 1},
    {{"Pro Audio Spectrum", "Pro Audio Spectrum plus", "Pro Audio Spectrum 16"},
     3, 0x3F, 0xF, {0x388, 0x384, 0x38C, 0x288}, 4, 0x388, 15, 5},
    {{"Windows Sound System (Crystal/Analog CODEC)"},
     1, 0x3F, 0xF, {0x530, 0x604, 0xE80, 0xF40}, 4, 0x530, 9, 3},
    {{"Sound Blaster 1.0 or clone (DSP v1.xx)", "Sound Blaster 1.5 (DSP v2.00)",
      "Sound Blaster 2.0 (DSP v2.01)", "Sound Blaster Pro (DSP v3.xx)",
      "Sound Blaster 16 (DSP v4.00+)"},
     5, 0x3F, 0xF, {0x210, 0x220, 0x230, 0x240, 0x250, 0x260}, 6, 0x220, 5, 1},
    {{"No Sound"}, 1, 0, 0, {}, 0, -1, -1, -1},
};
// clang-format on

struct CardTable {
  CardEntry entries[kCardEntryCount];
  // Built at compile time. The card counts 2, 1, 3, 1, 5 and 1 sum to kCardEntryCount (13), so n
  // ends exactly at the array's end. Each entry's cardType counts from 1 within its driver.
  constexpr CardTable() : entries{} {
    int n = 0;
    for (int d = 0; d < kDriverCount; ++d)
      for (int c = 0; c < kDrivers[d].cardCount; ++c) entries[n++] = {d, c + 1, kDrivers[d].cards[c]};
  }
};
constexpr CardTable kCards;

// The card that answers on the virtual machine's Sound Blaster port.
constexpr DriverValues kVirtualBlaster{5, 0x220, 5, 1};

}  // namespace

const Driver& DriverInfo(int driver) { return kDrivers[driver]; }

DriverValues OwnValues(int driver) {
  const Driver& d = kDrivers[driver];
  // Card type is always 1 here; port, IRQ and DMA come straight from the table, -1 where the
  // driver has none.
  return DriverValues{1, d.port, d.irq, d.dma};
}

bool DetectDriver(int driver, DriverValues* values) {
  switch (driver) {
    case 4:
      if (!pc::CurrentHost().HasAudioOutput()) return false;
      *values = kVirtualBlaster;
      return true;
    case kNoSoundDriver: *values = OwnValues(kNoSoundDriver); return true;
    default:  // no such card can be found on this machine
      return false;
  }
}

int DetectFirst(DriverValues* values) {
  for (int d = 0; d < kDriverCount; ++d)
    if (DetectDriver(d, values)) return d;
  *values = OwnValues(kNoSoundDriver);
  return kNoSoundDriver;
}

const CardEntry& CardEntryAt(int index) { return kCards.entries[index]; }

// A linear scan of the 13 entries; the first match wins.
int CardEntryIndex(int driver, int cardType) {
  for (int i = 0; i < kCardEntryCount; ++i)
    if (kCards.entries[i].driver == driver && kCards.entries[i].cardType == cardType) return i;
  return -1;
}

}  // namespace kit
