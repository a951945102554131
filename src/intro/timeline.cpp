/*
 * Draws the intro picture into the back buffer step by step as the music plays, then streaks it
 * each frame. TimelineStep sets Stage from the song position and copies picture rectangles as rows
 * pass. GlitchStep draws the streaks, and it must run after TimelineStep in each frame.
 */
#include "intro/timeline.h"

#include <cstring>

#include "intro/globals.h"
#include "music/music.h"

int32_t Stage;
int32_t PreviousStage;
int32_t RevealStep;
bool GlitchOn;
// Starts at 1; ResetGraphics sets it back to 1, so a rerun draws the same streaks.
uint32_t RandomState = 1;

namespace {

constexpr double kGlitchDarkening = -0.05;
constexpr int kStreaksPerFrame = 280;

// Copies rows top..bottom, columns left..right (inclusive) of the picture into the
// back buffer at the same place.
void CopyRect(int top, int bottom, int left, int right) {
  const uint8_t* source = Picture->PCXData;
  uint8_t* destination = BackBuffer->MEMData;
  for (int y = top; y <= bottom; ++y)
    std::memcpy(destination + y * kScreenWidth + left, source + y * kScreenWidth + left, right - left + 1);
}

}  // namespace

void Reveal1() { CopyRect(88, 183, 0, 639); }
void Reveal2() { CopyRect(184, 301, 0, 111); }
void Reveal3() { CopyRect(184, 301, 112, 169); }
void Reveal4() { CopyRect(184, 301, 170, 234); }
void Reveal5() { CopyRect(184, 301, 235, 313); }
void Reveal6() { CopyRect(184, 301, 321, 400); }

// Keeps bits 16..30 of the state, giving 0..32767; the streak lanes' divide by 50 needs values
// below 32768.
int32_t NextRandom() {
  RandomState = RandomState * 1103515245u + 12345u;
  return static_cast<int32_t>((RandomState >> 16) & 0x7FFF);
}

void TimelineStep() {
  PreviousStage = Stage;
  switch (currentStatus.position) {
    case 0: Stage = 0; break;
    case 1: Stage = 1; break;
    case 2: Stage = 2; break;
    default: break;  // later positions keep the stage
  }
  // Reveals happen only on the frame the stage changes.
  if (Stage != PreviousStage) {
    if (Stage == 1) Reveal1();
    if (Stage == 2) {
      Reveal2();
      RevealStep = 0;
    }
  }
  if (Stage != 2) return;
  const uint32_t r = currentStatus.row;
  if (r >= 6 && RevealStep == 0) {
    Reveal3();
    RevealStep = 1;
  }
  if (r >= 12 && RevealStep == 1) {
    Reveal4();
    RevealStep = 2;
  }
  if (r >= 18 && RevealStep == 2) {
    Reveal5();
    RevealStep = 3;
  }
  if (r >= 24 && RevealStep == 3) {
    Reveal6();
    RevealStep = 4;
  }
  // RevealStep stays 4, so this runs every frame from row 30 on: it copies the picture back over
  // the last frame's streaks before GlitchStep draws new ones.
  if (r >= 30 && RevealStep == 4) {
    GlitchOn = true;
    Reveal1();
    Reveal2();
    Reveal3();
    Reveal4();
    Reveal5();
    Reveal6();
  }
  if (r >= 62 && RevealStep == 4) IntroDone = 1;
}

void GlitchStep() {
  if (!GlitchOn) return;
  for (int i = 0; i < kStreaksPerFrame; ++i) {
    // 0..32767 % 250 + 80 gives columns 80..329, and the next line gives rows 10..409.
    int32_t column = NextRandom() % 250 + 80;  // the column is drawn first
    int32_t row = NextRandom() % 400 + 10;
    DrawStreak(BackBuffer->MEMData, row, column);
  }
  ScreenPalette->ShiftVariation(kGlitchDarkening);
}
