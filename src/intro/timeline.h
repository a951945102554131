// The intro's timeline: the music position and row choose what of the picture is
// revealed, and the glitch phase streaks the picture and darkens the palette.
#pragma once
#include <cstdint>

extern int32_t Stage;
extern int32_t PreviousStage;
extern int32_t RevealStep;
extern bool GlitchOn;
extern uint32_t RandomState;

void TimelineStep();
void GlitchStep();

void Reveal1();
void Reveal2();
void Reveal3();
void Reveal4();
void Reveal5();
void Reveal6();

// Darkens the pixels of one row of a 640 x 480 buffer from startColumn to column 639.
void DrawStreak(uint8_t* pixels, int32_t row, int32_t startColumn);
int32_t NextRandom();
