// Module files through the kit: the structure check, loading, and a second of
// playback on the "No Sound" device (which renders the music to keep its time).
// Whatever the check lets through must load and play without a sanitizer report;
// a file the check accepts must not be refused by the player for being damaged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/errors.h"
#include "kit/kit.h"
#include "kit/module_check.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace {

int g_file = -1;
std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::ResetMachine({.virtualTime = true});
  kit::Startup();
  kit::Settings().deviceNumber = 5;  // No Sound
  if (!kit::Init()) std::abort();
  // The kit opens modules by name: an in-memory file under /proc/self/fd.
  g_file = memfd_create("module", 0);
  if (g_file < 0) std::abort();
  g_path = "/proc/self/fd/" + std::to_string(g_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

  const int check = size >= kit::kModuleProbeSize ? kit::CheckModule(kit::ClassifyModule(data), data, size)
                                                  : kit::kUnexpectedEof;
  kit::Module* module = kit::LoadModule(g_path.c_str());
  if (!module) {
    if (kit::LastError() == kit::kOk) std::abort();  // a refusal always says why
    return 0;
  }
  if (check != kit::kOk) std::abort();  // loaded what the check refuses
  if (!kit::PlayModule(module, 0)) std::abort();
  pc::AdvanceVirtualTimeTo(pc::Now() + 1'000'000'000);
  kit::PlayStatus status{};
  if (!kit::GetPlayStatus(&status)) std::abort();
  kit::SetMusicVolume(32);
  pc::AdvanceVirtualTimeTo(pc::Now() + 100'000'000);
  if (!kit::StopModule(module) || !kit::FreeModule(module)) std::abort();
  return 0;
}
