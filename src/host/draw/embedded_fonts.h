// Font files built into the program, for a system that has no console fonts of its
// own (Windows): ReadPsfFile serves these paths from memory before looking on disk.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace host {

// The bytes of the file built in under `path`; empty when there is none.
std::span<const uint8_t> EmbeddedFontFile(const std::string& path);

}  // namespace host
