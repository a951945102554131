// The keyboard controller (port 60h data, 61h system control port B, 20h interrupt
// controller command) and the BIOS keyboard buffer that the default interrupt-9
// routine fills.
#pragma once
#include <cstdint>

namespace pc {

// Scan-code set 1. Extended keys (grey cursor keys, right Ctrl, ...) are sent with
// the E0 prefix byte in front, as a real keyboard does.
struct Key {
  uint8_t scanCode;
  bool extended = false;
};

// What a host reports; the controller turns it into bytes for port 60h.
void KeyDown(Key key);  // also for typematic repeat: another make code
void KeyUp(Key key);
// Raw bytes, for tests that need exact sequences.
void SendKeyboardBytes(const uint8_t* bytes, int count);
bool KeyboardBytesPending();

// BIOS keyboard buffer: 16-bit words, scan code high, character low.
void BiosPushKey(uint16_t word);
bool BiosKeyAvailable();
// The next key without taking it; 0 when there is none.
uint16_t BiosPeekKey();
// Waits (through Idle) until a key is there and takes it.
uint16_t BiosReadKey();
void BiosClearKeys();

// The default interrupt-9 routine: reads port 60h, keeps the BIOS buffer, EOI.
void BiosKeyboardRoutine();

// Common BIOS key words (scan << 8 | character).
constexpr uint16_t kBiosEnter = 0x1C0D;
constexpr uint16_t kBiosEscape = 0x011B;
constexpr uint16_t kBiosBackspace = 0x0E08;
constexpr uint16_t kBiosUp = 0x4800;
constexpr uint16_t kBiosDown = 0x5000;

}  // namespace pc
