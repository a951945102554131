// Keyboard controller and interrupt controller, as far as the keyboard needs them.
//   60h read: the scan-code byte of the current interrupt.
//   64h read: status; bit 0 = a byte is waiting.
//   61h: system control port B; read returns what was last written.
//   20h write 20h: non-specific end of interrupt; IRQ 1 may then fire again.
#include "pc/keyboard.h"

#include <deque>
#include <mutex>

#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/keyboard_internal.h"
#include "pc/ports.h"

namespace pc {
namespace {

// The keyboard controller, port B and the interrupt controller's in-service bit
// for IRQ 1.
struct Controller {
  std::mutex mutex;  // the queue is filled by hosts, drained by IRQ delivery
  std::deque<uint8_t> bytes;
  uint8_t dataByte = 0;
  uint8_t portB = 0;
  bool inService = false;
  bool delivering = false;
};

// The BIOS keyboard service: its type-ahead buffer and the shift state it tracks.
struct BiosKeyboard {
  std::deque<uint16_t> buffer;
  bool shift = false, ctrl = false, extendedPrefix = false;
};

Controller g_kbc;
BiosKeyboard g_bios;
constexpr size_t kBiosBufferSize = 15;  // the BIOS ring holds 16 words, one kept free

// US layout, scan code set 1: unshifted and shifted characters.
// clang-format off
const char kPlain[0x3A] = {0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=',
                           8,   9,   'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']',
                           13,  0,   'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`',
                           0,   '\\', 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',
                           0,   ' '};
const char kShifted[0x3A] = {0,   27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+',
                             8,   9,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}',
                             13,  0,   'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~',
                             0,   '|', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?', 0,   '*',
                             0,   ' '};
// clang-format on

void Push(uint8_t byte) {
  std::lock_guard lock(g_kbc.mutex);
  g_kbc.bytes.push_back(byte);
}

uint8_t ReadData60() { return g_kbc.dataByte; }
uint8_t ReadStatus64() { return KeyboardBytesPending() ? 0x1D : 0x1C; }
uint8_t ReadPortB61() { return g_kbc.portB; }
void WritePortB61(uint8_t value) { g_kbc.portB = value; }
uint8_t ReadPic20() { return 0; }
void WritePic20(uint8_t value) {
  if (value == 0x20) g_kbc.inService = false;  // end of interrupt
}

}  // namespace

void KeyDown(Key key) {
  if (key.extended) Push(0xE0);
  Push(key.scanCode & 0x7F);
}

void KeyUp(Key key) {
  if (key.extended) Push(0xE0);
  Push(static_cast<uint8_t>(key.scanCode | 0x80));
}

void SendKeyboardBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) Push(bytes[i]);
}

bool KeyboardBytesPending() {
  std::lock_guard lock(g_kbc.mutex);
  return !g_kbc.bytes.empty();
}

void BiosPushKey(uint16_t word) {
  if (g_bios.buffer.size() < kBiosBufferSize) g_bios.buffer.push_back(word);  // full: the BIOS beeps
}

bool BiosKeyAvailable() { return !g_bios.buffer.empty(); }
uint16_t BiosPeekKey() { return g_bios.buffer.empty() ? 0 : g_bios.buffer.front(); }

uint16_t BiosReadKey() {
  while (g_bios.buffer.empty()) Idle();
  uint16_t word = g_bios.buffer.front();
  g_bios.buffer.pop_front();
  return word;
}

void BiosClearKeys() { g_bios.buffer.clear(); }

void BiosKeyboardRoutine() {
  uint8_t byte = InPort(0x60);
  if (byte == 0xE0 || byte == 0xE1) {
    g_bios.extendedPrefix = true;
  } else {
    bool release = byte & 0x80;
    uint8_t scan = byte & 0x7F;
    bool extended = g_bios.extendedPrefix;
    g_bios.extendedPrefix = false;
    if (scan == 0x2A || scan == 0x36) {
      if (!extended) g_bios.shift = !release;  // E0 2A is the fake shift of grey keys
    } else if (scan == 0x1D) {
      g_bios.ctrl = !release;
    } else if (!release) {
      uint16_t word = 0;
      if (scan < sizeof kPlain && (!extended || scan == 0x1C)) {
        char c = g_bios.shift ? kShifted[scan] : kPlain[scan];
        if (g_bios.ctrl && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 1);
        if (g_bios.ctrl && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 1);
        word = static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
      } else {
        word = static_cast<uint16_t>(scan << 8);  // cursor and function keys: no character
      }
      BiosPushKey(word);
    }
  }
  uint8_t b = InPort(0x61);  // acknowledge: pulse bit 7 of port B
  OutPort(0x61, b | 0x80);
  OutPort(0x61, b);
  OutPort(0x20, 0x20);
}

void ResetKeyboard() {
  std::lock_guard lock(g_kbc.mutex);
  g_kbc.bytes.clear();
  g_kbc.dataByte = 0;
  g_kbc.portB = 0;
  g_kbc.inService = false;
  g_kbc.delivering = false;
  g_bios = BiosKeyboard{};
}

void MapKeyboardPorts() {
  MapPort(0x60, ReadData60, nullptr);
  MapPort(0x64, ReadStatus64, nullptr);
  MapPort(0x61, ReadPortB61, WritePortB61);
  MapPort(0x20, ReadPic20, WritePic20);
}

void DeliverKeyboardInterrupts() {
  if (g_kbc.delivering) return;  // an interrupt routine that waits must not re-enter
  g_kbc.delivering = true;
  for (;;) {
    {
      std::lock_guard lock(g_kbc.mutex);
      if (g_kbc.inService || g_kbc.bytes.empty()) break;
      g_kbc.dataByte = g_kbc.bytes.front();
      g_kbc.bytes.pop_front();
      g_kbc.inService = true;
    }
    InterruptHandler handler = GetVector(9);
    if (handler)
      handler();
    else
      g_kbc.inService = false;
  }
  g_kbc.delivering = false;
}

}  // namespace pc
