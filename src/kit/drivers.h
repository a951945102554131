// The sound drivers the kit knows, their cards and questions, and detection.
//
// Only two drivers can find their card on this machine: the Sound Blaster driver
// answers when the host has an audio output (a virtual 16-bit card at 220h, IRQ 5,
// DMA 1), and "No Sound" always answers. The others are never detected, but when
// chosen they play through the host's audio output as well.
#pragma once
#include <cstdint>

namespace kit {

constexpr int kDriverCount = 6;
constexpr int kNoSoundDriver = 5;
constexpr int kCardEntryCount = 13;

// Question flags.
constexpr int kAskPort = 1, kAskIrq = 2, kAskDma = 4, kAskRate = 8, kAskMode = 16;
// Output-mode bits.
constexpr int kModeMono = 1, kModeStereo = 2, kMode8Bit = 4, kMode16Bit = 8;

struct Driver {
  const char* cards[5];
  int cardCount;
  int questions;
  int modes;
  int ports[6];
  int portCount;
  int port, irq, dma;  // the driver's own; -1 = none
};

// A driver's hardware values: card type (from 1), port, IRQ, DMA (-1 = none).
struct DriverValues {
  int cardType = 1;
  int port = -1, irq = -1, dma = -1;
};

// driver must be 0..kDriverCount-1.
const Driver& DriverInfo(int driver);
// The values in the table, before any detection.
DriverValues OwnValues(int driver);

// Runs one driver's detection; on success *values holds what it found.
bool DetectDriver(int driver, DriverValues* values);
// Tries the drivers in table order; returns the first that answers ("No Sound" always does).
int DetectFirst(DriverValues* values);

// The card list of the set-up screen: driver by driver, card by card.
struct CardEntry {
  int driver;
  int cardType;  // from 1
  const char* text;
};
const CardEntry& CardEntryAt(int index);  // index 0..kCardEntryCount-1
// The entry of a driver's card, or -1.
int CardEntryIndex(int driver, int cardType);

}  // namespace kit
