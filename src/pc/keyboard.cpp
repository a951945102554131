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

std::mutex g_mutex;  // the queue is filled by hosts, drained by IRQ delivery
std::deque<uint8_t> g_bytes;
uint8_t g_dataByte = 0;
uint8_t g_portB = 0;
bool g_inService = false;
bool g_delivering = false;

std::deque<uint16_t> g_biosBuffer;
constexpr size_t kBiosBufferSize = 15;  // the BIOS ring holds 16 words, one kept free
bool g_shift = false, g_ctrl = false, g_extendedPrefix = false;

// US layout, scan code set 1: unshifted and shifted characters.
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

void Push(uint8_t byte) {
  std::lock_guard lock(g_mutex);
  g_bytes.push_back(byte);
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
  std::lock_guard lock(g_mutex);
  return !g_bytes.empty();
}

void BiosPushKey(uint16_t word) {
  if (g_biosBuffer.size() < kBiosBufferSize) g_biosBuffer.push_back(word);  // full: the BIOS beeps
}

bool BiosKeyAvailable() { return !g_biosBuffer.empty(); }
uint16_t BiosPeekKey() { return g_biosBuffer.empty() ? 0 : g_biosBuffer.front(); }

uint16_t BiosReadKey() {
  while (g_biosBuffer.empty()) Idle();
  uint16_t word = g_biosBuffer.front();
  g_biosBuffer.pop_front();
  return word;
}

void BiosClearKeys() { g_biosBuffer.clear(); }

void BiosKeyboardRoutine() {
  uint8_t byte = InPort(0x60);
  if (byte == 0xE0 || byte == 0xE1) {
    g_extendedPrefix = true;
  } else {
    bool release = byte & 0x80;
    uint8_t scan = byte & 0x7F;
    bool extended = g_extendedPrefix;
    g_extendedPrefix = false;
    if (scan == 0x2A || scan == 0x36) {
      if (!extended) g_shift = !release;  // E0 2A is the fake shift of grey keys
    } else if (scan == 0x1D) {
      g_ctrl = !release;
    } else if (!release) {
      uint16_t word = 0;
      if (scan < sizeof kPlain && (!extended || scan == 0x1C)) {
        char c = g_shift ? kShifted[scan] : kPlain[scan];
        if (g_ctrl && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 1);
        if (g_ctrl && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 1);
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
  std::lock_guard lock(g_mutex);
  g_bytes.clear();
  g_dataByte = 0;
  g_portB = 0;
  g_inService = false;
  g_delivering = false;
  g_biosBuffer.clear();
  g_shift = g_ctrl = g_extendedPrefix = false;
}

void MapKeyboardPorts() {
  MapPort(0x60, [] { return g_dataByte; }, nullptr);
  MapPort(0x64, [] { return static_cast<uint8_t>(KeyboardBytesPending() ? 0x1D : 0x1C); }, nullptr);
  MapPort(0x61, [] { return g_portB; }, [](uint8_t v) { g_portB = v; });
  MapPort(0x20, [] { return uint8_t{0}; },
          [](uint8_t v) {
            if (v == 0x20) g_inService = false;
          });
}

void DeliverKeyboardInterrupts() {
  if (g_delivering) return;  // an interrupt routine that waits must not re-enter
  g_delivering = true;
  for (;;) {
    {
      std::lock_guard lock(g_mutex);
      if (g_inService || g_bytes.empty()) break;
      g_dataByte = g_bytes.front();
      g_bytes.pop_front();
      g_inService = true;
    }
    InterruptHandler handler = GetVector(9);
    if (handler)
      handler();
    else
      g_inService = false;
  }
  g_delivering = false;
}

}  // namespace pc
