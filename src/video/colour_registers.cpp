#include "video/colour_registers.h"

#include "pc/host.h"
#include "pc/ports.h"
#include "tick/frame_tick.h"

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

// Only the low 8 bits of a wait count are used: 256 waits as 0.
uint32_t WaitCount(uint32_t count) { return count & 0xFF; }

// With the marker on, colour 0 is black while we wait and blue from the start of
// the retrace until the next wait, so the busy part of each frame shows as a band.
void MarkedRetraceWait() {
  if (RasterMarker != 0) {
    SetDacEntry(0, 0, 0, 0);
  }
  WaitRetrace();
  if (RasterMarker != 0) {
    SetDacEntry(0, 0, 0, 63);
  }
}

}  // namespace

uint8_t RasterMarker = 0;

void SetDacEntry(int index, int red, int green, int blue) {
  pc::OutPort(kDacWriteIndex, static_cast<uint8_t>(index));
  pc::OutPort(kDacData, static_cast<uint8_t>(red));
  pc::OutPort(kDacData, static_cast<uint8_t>(green));
  pc::OutPort(kDacData, static_cast<uint8_t>(blue));
}

void GetDacEntry(int index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  pc::OutPort(kDacReadIndex, static_cast<uint8_t>(index));
  red = pc::InPort(kDacData);
  green = pc::InPort(kDacData);
  blue = pc::InPort(kDacData);
}

void BlackPalette() {
  for (int i = 0; i < 256; ++i) {
    SetDacEntry(i, 0, 0, 0);
  }
}

void WaitRetrace() {
  // Let a retrace already in progress finish, then wait for the next one to start.
  while ((pc::InPort(kInputStatus1) & kVerticalRetrace) != 0) {
    pc::Idle();
  }
  while ((pc::InPort(kInputStatus1) & kVerticalRetrace) == 0) {
    pc::Idle();
  }
}

void FadeStep() {
  // Each entry is read back from the DAC, so whatever set the colours needs no
  // bookkeeping here.
  auto lower = [](uint8_t v) { return v > 0 ? v - 1 : 0; };
  for (int i = 0; i < 256; ++i) {
    DacColour c;
    GetDacEntry(i, c.red, c.green, c.blue);
    SetDacEntry(i, lower(c.red), lower(c.green), lower(c.blue));
  }
}

void FadeStepRetrace(uint32_t count) {
  FadeStep();
  for (uint32_t n = WaitCount(count); n > 0; --n) {
    MarkedRetraceWait();
  }
}

void FadeOutRetrace(uint32_t count) {
  for (int step = 0; step < 64; ++step) {
    FadeStepRetrace(count);
  }
}

void FadeOutTick(uint32_t count) {
  for (int step = 0; step < 64; ++step) {
    FadeStep();
    for (uint32_t n = WaitCount(count); n > 0; --n) {
      WaitForTick();
    }
  }
}
