// The mouse cursor reader on arbitrary bytes, checked against a plain decoder of
// the run-length rule; then the loaded image is drawn and restored on a 320 x 200
// screen at a position taken from the input (any 32-bit value), which must leave
// the screen as it was. Buffers are exact, so the sanitizer sees any stray store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "input/mouse.h"

namespace {

// Decodes up to 1024 pixels into out; *failed tells whether a read failed first.
void Reference(const std::string& file, uint8_t* out, bool* failed) {
  *failed = file.size() < 128;
  size_t at = 128, stored = 0;
  while (!*failed && stored < 1024) {
    if (at >= file.size()) {
      *failed = true;
      break;
    }
    const uint8_t code = static_cast<uint8_t>(file[at++]);
    if (code < 192) {
      out[stored++] = code;
      continue;
    }
    if (at >= file.size()) {
      *failed = true;
      break;
    }
    const uint8_t value = static_cast<uint8_t>(file[at++]);
    for (int n = 0; n < code - 192 && stored < 1024; ++n) out[stored++] = value;
  }
}

int32_t Word(const uint8_t* data, size_t size, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t(at + k < size ? data[at + k] : 0) << (8 * k);
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MouseObject mouse;  // the driver answers: the virtual PC has one by default
  const std::string file(reinterpret_cast<const char*>(data), size);

  std::memset(mouse.MousePTR, 0xA5, kCursorBytes);
  std::istringstream in(file, std::ios::in | std::ios::binary);
  const int32_t result = mouse.LoadCursorPcx(in);

  uint8_t expected[kCursorBytes];
  std::memset(expected, 0xA5, sizeof expected);
  bool failed = false;
  Reference(file, expected, &failed);
  if (result != (failed ? -2 : 0)) std::abort();
  if (std::memcmp(expected, mouse.MousePTR, kCursorBytes) != 0) std::abort();

  // Position from the first bytes of the file (inside or far outside the screen).
  mouse.X = Word(data, size, 0);
  mouse.Y = Word(data, size, 4);
  // The screen is made once: a correct restore leaves it as it was for the next run.
  static std::vector<uint8_t> screen = [] {
    std::vector<uint8_t> s(64000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 31 + i / 320);
    return s;
  }();
  static const std::vector<uint8_t> before = screen;
  mouse.DrawCursor320(screen.data());
  mouse.RestoreCursor320(screen.data());
  if (std::memcmp(screen.data(), before.data(), screen.size()) != 0) std::abort();
  return 0;
}
