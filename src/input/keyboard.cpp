/*
 * Replaces keyboard vector 9 with a handler that keeps which scan codes are down and how many. The
 * saved vector comes back on RestoreKeyboard or at exit.
 */
#include "input/keyboard.h"

#include <cstdlib>

#include "pc/ports.h"

volatile uint8_t KeyState[128];
volatile int32_t KeysHeld;
pc::InterruptHandler SavedKeyboardVector;

namespace {

bool g_installed = false;

// Whatever way the program ends, its routine must not stay on the vector.
void RestoreAtExit() {
  if (g_installed) RestoreKeyboard();
}

}  // namespace

void KeyboardHandler() {
  uint8_t b = pc::InPort(0x60);
  if (b >= 128) {
    uint8_t k = b - 128;
    // KeysHeld changes only when a key's state changes, so a repeated press or a release of an
    // unheld key leaves it alone.
    if (KeyState[k]) KeysHeld = KeysHeld - 1;
    KeyState[k] = 0;
  } else {
    if (!KeyState[b]) KeysHeld = KeysHeld + 1;
    KeyState[b] = 1;
  }
  uint8_t portB = pc::InPort(0x61);
  pc::OutPort(0x61, static_cast<uint8_t>(portB - 0x80));
  // Acknowledges the interrupt at the interrupt controller.
  pc::OutPort(0x20, 0x20);
}

void InstallKeyboard() {
  for (auto& key : KeyState) key = 0;
  SavedKeyboardVector = pc::GetVector(9);
  pc::SetVector(9, KeyboardHandler);
  static bool registered = false;
  // Registers the exit hook only once, however often the handler is installed.
  if (!registered) registered = std::atexit(RestoreAtExit) == 0;
  g_installed = true;
}

void RestoreKeyboard() {
  pc::SetVector(9, SavedKeyboardVector);
  g_installed = false;
}
