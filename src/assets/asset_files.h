// Writes the intro's generated module "VUNT.XM" and picture "ZOK.PCX" into a folder.
#pragma once
#include <filesystem>

namespace assets {

enum class Existing { kKeep, kReplace };

// kKeep: a file that is already there (a user's own music or picture) stays as it
// is. Messages go to standard output/error prefixed with `program`. False when a
// file could not be written.
bool WriteIntroAssets(const std::filesystem::path& dir, Existing existing, const char* program, bool verbose);

}  // namespace assets
