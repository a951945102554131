/// @file
/// @brief The kit's seven sound settings and their file: 28 bytes, seven little-endian
/// two's-complement 32-bit values in field order, no header.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kit {

/// The seven settings, each a signed 32-bit value as the file stores it.
struct SoundSetup {
  int32_t deviceNumber = -1;   ///< driver in the driver table; -1 = detect at init
  int32_t cardType = -1;       ///< card within the driver, from 1; -1 = the driver's own
  int32_t port = -1;           ///< -1 = the driver's own
  int32_t irq = -1;            ///< interrupt line; -1 = the driver's own
  int32_t dma = -1;            ///< DMA channel; -1 = the driver's own
  int32_t mixingRate = 44100;  ///< Hz
  int32_t outputMode = 0;      ///< 1 mono, 2 stereo, 4 8-bit, 8 16-bit; 0 = driver's choice

  /// Field by field.
  bool operator==(const SoundSetup&) const = default;
};

/// Bytes in the settings file.
constexpr size_t kSetupFileSize = 28;

/// The settings now in force (start-up puts the defaults back).
SoundSetup& Settings();

/// The file's bytes for a set of settings (every value is stored as it is).
void EncodeSetup(const SoundSetup& setup, uint8_t (&bytes)[kSetupFileSize]);
/// The settings the file's bytes hold; the inverse of EncodeSetup.
SoundSetup DecodeSetup(const uint8_t (&bytes)[kSetupFileSize]);

/// For a program that shows no set-up screen (the recorder): Config answers at once
/// with the settings as they stand (so the card is detected at init), SaveConfig
/// writes nothing, and LoadConfig keeps the settings when the file is not there.
void SetUnattended(bool on);
/// Whether SetUnattended(true) is in force.
bool Unattended();

/// Whether the music is mixed: as the settings' card says, or always or never
/// whatever card they name. A recording wants its sound track whether or not the
/// live runs have a sound card, so the recorder chooses kAlways (or kNever when
/// asked for no sound); the card's mixing rate and output mode do not matter there,
/// as the recording's host takes 48 kHz stereo 16-bit in any case.
enum class SoundChoice { kSettings, kAlways, kNever };
/// Chooses whether the music is mixed (see SoundChoice); for the next Init.
void SetSoundChoice(SoundChoice choice);
/// The choice in force (kSettings unless SetSoundChoice said otherwise).
SoundChoice CurrentSoundChoice();

/// @{
/// Write Settings() to the file, or read the file into Settings(). Both end the
/// process through the kit's error exit ("MIDAS Error: <text>" on standard error,
/// exit code 255) on any file error: missing, unreadable, shorter than 28 bytes,
/// not writable. So they return only on success, with true.
bool SaveConfig(const char* fileName);
bool LoadConfig(const char* fileName);
/// @}

}  // namespace kit
