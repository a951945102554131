// The host's output level and mute: scales what the audio device plays, never the
// module's own volume, so the program behaves the same at any level. Safe to call
// from any thread (the audio thread applies it).
#pragma once
#include <cstdint>

namespace host::watch {

constexpr int kVolumeStep = 10;  // percent per '+' or '-'

int Volume();                 // 0..100 percent
void SetVolume(int percent);  // clamped to 0..100
bool Muted();
void SetMuted(bool muted);

// Scales `count` samples in place: 16-bit signed (bits 16) or 8-bit unsigned (bits 8).
void ApplyVolume(void* samples, int count, int bits);

}  // namespace host::watch
