#include <charconv>
#include <cstring>

#include "start/start.h"

namespace vunt {

// Plain decimal seconds, as a user types a moment: "12", "12.5", ".5", "12.". No sign, no
// exponent, no hex, no inf or nan, no spaces: strtod's other forms ("0x10", "-0",
// "1e-400", " 3") are typing mistakes here, never times anyone means. Read with
// from_chars, which no locale changes.
bool ParseDecimalSeconds(const char* text, double* seconds) {
  if (!text) return false;
  const size_t size = std::strlen(text);
  size_t digits = 0, points = 0;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      ++digits;
    else if (text[i] == '.' && points == 0)
      ++points;
    else
      return false;
  }
  if (digits == 0) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text, text + size, value, std::chars_format::fixed);
  if (error != std::errc() || end != text + size) return false;
  *seconds = value;
  return true;
}

}  // namespace vunt
