// Shared by the suites that run the whole intro: the generated music and picture,
// made once per test program, and fresh working directories that hold them.
// The including target defines PIM_MAKE_ASSETS (the asset generator's path).
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace e2e {

// A "PIM.CFG" that chooses "No Sound" (the kit's seven 32-bit fields).
std::string NoSoundConfig();

class WithIntroAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  // A new directory with "VUNT.XM" and "ZOK.PCX", and with a "No Sound" "PIM.CFG"
  // when `noSound`.
  static std::string Workdir(bool noSound);

 private:
  static std::string* assets_;
};

}  // namespace e2e
