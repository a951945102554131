// "PIM.CFG" through the kit: LoadConfig, a save and load that must give the same
// values back, and Init with whatever the file holds (the host here has an audio
// output, so every driver number may be chosen). Files shorter than the seven
// values are not fed: the kit ends the program for them, by design.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/settings.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace {

class FuzzHost : public pc::Host {
 public:
  bool audio = true;
  bool HasAudioOutput() override { return audio; }
  pc::AudioFormat format;
  pc::AudioSource* source = nullptr;
  bool OpenAudio(pc::AudioFormat* f, pc::AudioSource* s) override {
    if (!audio) return false;
    format = *f;
    source = s;
    return true;
  }
  void CloseAudio() override { source = nullptr; }
};

FuzzHost g_host;
std::string g_in, g_out;

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::ResetMachine({.virtualTime = true});
  pc::InstallHost(&g_host);
  char dir[] = "/tmp/fuzz_setup_file_XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_in = std::string(dir) + "/IN.CFG";
  g_out = std::string(dir) + "/PIM.CFG";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kit::kSetupFileSize) return 0;
  WriteAll(g_in, data, size);
  kit::Startup();
  g_host.audio = data[size - 1] & 1;  // a spare byte past the values
  if (!kit::LoadConfig(g_in.c_str())) std::abort();
  const kit::SoundSetup loaded = kit::Settings();

  if (!kit::SaveConfig(g_out.c_str())) std::abort();
  kit::Startup();
  if (!kit::LoadConfig(g_out.c_str())) std::abort();
  if (!(kit::Settings() == loaded)) std::abort();

  g_host.source = nullptr;
  if (kit::Init() && g_host.source) {
    // The format the kit asked for must be one a device can take.
    const pc::AudioFormat& f = g_host.format;
    if ((f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16) || f.rate <= 0) std::abort();
    std::vector<uint8_t> samples(static_cast<size_t>(512) * f.channels * (f.bits / 8));
    g_host.source->Render(samples.data(), 512);
  }
  kit::Close();
  return 0;
}
