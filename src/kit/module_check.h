// Structure checks of module files before they go to the player. The player takes
// files with cut-off patterns, instruments or samples without complaint, so every
// size in the file is checked against the file's length here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kit {

enum class ModuleKind { kXm, kS3m, kMod };

constexpr size_t kModuleProbeSize = 48;

// From the first 48 bytes: "Extended Module:" at 0, "SCRM" at 44, else Protracker.
ModuleKind ClassifyModule(const uint8_t* header);

// kOk, or the error number that describes what is wrong with the file.
int CheckModule(ModuleKind kind, const uint8_t* data, size_t size);

}  // namespace kit
