#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "start/start.h"

namespace vunt {

// Plain decimal seconds, as a user types a moment: "12", "12.5", ".5", "12.". No sign, no
// exponent, no hex, no inf or nan, no spaces: strtod's other forms ("0x10", "-0",
// "1e-400", " 3") are typing mistakes here, never times anyone means. Read through a
// stream in the classic locale, which no user locale changes (the page's C++ library
// has no floating-point from_chars).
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
  // A stream wants a digit before the point: ".5" is read as "0.5".
  std::string plain(text[0] == '.' ? "0" : "");
  plain.append(text, size);
  std::istringstream in(plain);
  in.imbue(std::locale::classic());
  double value = 0;
  if (!(in >> value) || in.peek() != std::char_traits<char>::eof()) return false;
  *seconds = value;
  return true;
}

}  // namespace vunt
