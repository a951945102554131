// The system has the console fonts (or the page has them in its own file system).
#include "host/draw/embedded_fonts.h"

namespace host {

std::span<const uint8_t> EmbeddedFontFile(const std::string&) { return {}; }

}  // namespace host
