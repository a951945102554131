// The kit's seven sound settings and their file: 28 bytes, seven little-endian
// two's-complement 32-bit values in field order, no header.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kit {

struct SoundSetup {
  int32_t deviceNumber = -1;  // driver in the driver table; -1 = detect at init
  int32_t cardType = -1;      // card within the driver, from 1; -1 = the driver's own
  int32_t port = -1;          // -1 = the driver's own
  int32_t irq = -1;
  int32_t dma = -1;
  int32_t mixingRate = 44100;  // Hz
  int32_t outputMode = 0;      // 1 mono, 2 stereo, 4 8-bit, 8 16-bit; 0 = driver's choice

  bool operator==(const SoundSetup&) const = default;
};

constexpr size_t kSetupFileSize = 28;

// The settings now in force (start-up puts the defaults back).
SoundSetup& Settings();

void EncodeSetup(const SoundSetup& setup, uint8_t (&bytes)[kSetupFileSize]);
SoundSetup DecodeSetup(const uint8_t (&bytes)[kSetupFileSize]);

// For a program that shows no set-up screen (the recorder): Config answers at once
// with the settings as they stand (so the card is detected at init), SaveConfig
// writes nothing, and LoadConfig keeps the settings when the file is not there.
void SetUnattended(bool on);
bool Unattended();

// Both end the process through the kit's error exit on any file error, so they
// return only on success.
bool SaveConfig(const char* fileName);
bool LoadConfig(const char* fileName);

}  // namespace kit
