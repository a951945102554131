// The intro's global objects and driver state.
#pragma once
#include <cstdint>

#include "memory/mem_object.h"
#include "palette/palette_object.h"
#include "picture/pcx_object.h"
#include "video/vesa_display.h"

constexpr int32_t kPictureBytes = kScreenBytes;

extern PcxObject* Picture;
extern MemObject* BackBuffer;
extern PaletteObject* ScreenPalette;

// 0 while the intro runs, 1 once the frame loop is to end.
extern volatile int32_t IntroDone;

// Runs once before main: Picture, BackBuffer, ScreenPalette, in that order.
void CreateGlobals();

// True when every global object and all of their buffers exist.
bool GlobalsComplete();
