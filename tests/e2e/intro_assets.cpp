/*
 * Generates the music and picture once per test program, then copies them into a fresh directory
 * for each test, with a No Sound set-up file when asked.
 */
#include "intro_assets.h"

#include <cstdint>
#include <cstdlib>

#include "run_program.h"

namespace e2e {

std::string* WithIntroAssets::assets_ = nullptr;

std::string NoSoundConfig() {
  const int32_t values[7] = {5, 1, -1, -1, -1, 44100, 0};
  // The seven values' raw bytes, in host byte order.
  return std::string(reinterpret_cast<const char*>(values), sizeof values);
}

void WithIntroAssets::SetUpTestSuite() {
  if (assets_) return;  // made once for every suite of the program
  auto* dir = new std::string(MakeTempDir());
  const std::string command = std::string(PIM_MAKE_ASSETS) + " " + *dir + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << "the asset generator failed";
  // Set only after the generator succeeded: a failed ASSERT returns first and leaves assets_ null,
  // so the next suite runs the generator again.
  assets_ = dir;
}

std::string WithIntroAssets::Workdir(bool noSound) {
  std::string dir = MakeTempDir();
  for (const char* name : {"VUNT.XM", "ZOK.PCX"})
    WriteFile(dir + "/" + name, ReadFile(*assets_ + "/" + name));
  if (noSound) WriteFile(dir + "/PIM.CFG", NoSoundConfig());
  return dir;
}

}  // namespace e2e
