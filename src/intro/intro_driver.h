// The intro's entry: start-up, the frame loop, shutdown and the closing message.
#pragma once
#include <cstdint>

#include "music/music.h"  // the exit codes of the sound set-up and the kit

// Exit codes of the program, beside kExitUserLeftSetup and kExitKitFailure.
constexpr int kExitNormal = 0;
// The intro's own resources: a global buffer that could not be had, or a picture
// that could not be read.
constexpr int kExitIntroResources = 2;

// Three lines; 0xF6 and 0xE4 are the ISO 8859-1 bytes and are written as they stand.
extern const char kClosingMessage[];

// Called after each frame has been presented, with the frame's number from 0 (for
// frame logs and dumps); null: nothing.
using FrameHook = void (*)(uint32_t frame);
void SetFrameHook(FrameHook hook);

// The graphics part (from the mode set to the end of the frame loop), for a runner
// that may re-run it: `reset` puts the intro's state back as the start left it;
// the intro lasts lengthSeconds (below 0: the music never gets to its end).
struct IntroGraphicsPart {
  int (*run)();
  void (*reset)();
  double lengthSeconds;
};
using GraphicsPartRunner = int (*)(const IntroGraphicsPart& part);
// Null (the default): the part runs once, straight.
void SetGraphicsPartRunner(GraphicsPartRunner runner);

// The program's entry point; returns the exit code.
int IntroMain();
