#include "kit/settings.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>

#include "kit/errors.h"
#include "os/safe_file.h"

namespace kit {
namespace {
SoundSetup g_settings;
bool g_unattended = false;
SoundChoice g_soundChoice = SoundChoice::kSettings;

// The file's seven fields in their order, four bytes each, least significant first.
constexpr int32_t SoundSetup::*kFileFields[] = {
    &SoundSetup::deviceNumber, &SoundSetup::cardType,   &SoundSetup::port,       &SoundSetup::irq,
    &SoundSetup::dma,          &SoundSetup::mixingRate, &SoundSetup::outputMode,
};
static_assert(std::size(kFileFields) * 4 == kSetupFileSize);

}  // namespace

SoundSetup& Settings() { return g_settings; }

void SetUnattended(bool on) { g_unattended = on; }
bool Unattended() { return g_unattended; }

void SetSoundChoice(SoundChoice choice) { g_soundChoice = choice; }
SoundChoice CurrentSoundChoice() { return g_soundChoice; }

void EncodeSetup(const SoundSetup& setup, uint8_t (&bytes)[kSetupFileSize]) {
  for (size_t i = 0; i < std::size(kFileFields); ++i) {
    const uint32_t v = static_cast<uint32_t>(setup.*kFileFields[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
  }
}

SoundSetup DecodeSetup(const uint8_t (&bytes)[kSetupFileSize]) {
  SoundSetup setup;
  for (size_t i = 0; i < std::size(kFileFields); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    setup.*kFileFields[i] = static_cast<int32_t>(v);
  }
  return setup;
}

// Written next to the old file and renamed over it, so that a full disk or a kill
// part-way leaves the old settings (or none), never a short file that would stop
// every later start.
bool SaveConfig(const char* fileName) {
  if (g_unattended) return true;
  uint8_t bytes[kSetupFileSize];
  EncodeSetup(g_settings, bytes);
  const std::string about = std::string("the sound set-up file \"") + fileName + "\" could not be written";
  os::SafeFile file;
  errno = 0;
  if (!file.Open(fileName)) ErrorExit(OpenErrorFromErrno(errno), about.c_str());
  errno = 0;
  if (std::fwrite(bytes, 1, sizeof bytes, file.File()) != sizeof bytes) {
    const int err = errno;
    file.Discard();
    ErrorExit(WriteErrorFromErrno(err), about.c_str());
  }
  errno = 0;
  if (!file.Commit()) ErrorExit(WriteErrorFromErrno(errno), about.c_str());
  return true;
}

bool LoadConfig(const char* fileName) {
  uint8_t bytes[kSetupFileSize];
  const std::string about = std::string("the sound set-up file \"") + fileName + "\" could not be read";
  errno = 0;
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f && g_unattended && errno == ENOENT) return true;
  if (!f) ErrorExit(OpenErrorFromErrno(errno), about.c_str());
  errno = 0;
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  if (got != sizeof bytes) {
    int err = errno;
    bool failed = std::ferror(f);
    std::fclose(f);
    ErrorExit(failed ? ReadErrorFromErrno(err) : kUnexpectedEof, about.c_str());
  }
  std::fclose(f);
  // Values are taken as they are: whatever uses them stays inside its tables.
  g_settings = DecodeSetup(bytes);
  return true;
}

}  // namespace kit
