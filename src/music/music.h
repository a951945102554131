// The program's control of the sound kit: start-up (with the set-up file or the
// set-up screen), the module, the frame-tick timer, the play status and the end.
// Every operation either succeeds or ends the program through MusicFatalError.
#pragma once
#include <cstdint>

#include "kit/kit.h"

using PlayStatus = kit::PlayStatus;

extern PlayStatus polledStatus;    // filled by the kit at each poll
extern PlayStatus currentStatus;   // what the main loop reads
extern uint32_t tickRate;          // frame-tick rate, thousandths of a hertz
extern uint32_t previousPosition;  // currentStatus.position before the latest poll
extern uint32_t previousRow;       // currentStatus.row before the latest poll
extern kit::Module* moduleHandle;

kit::Module* MusicInit(const char* moduleFile, uint32_t fallbackTickRate, uint8_t forceSetup);
int MusicStart();
void MusicPoll();
int MusicStop();
kit::Module* MusicChangeModule(const char* moduleFile);
int MusicPlay();
int MusicSetVolume(int32_t volume);
[[noreturn]] void MusicFatalError();

// Called first by MusicFatalError, so that whoever took the keyboard and the
// display can give them back before the message is printed. Null: nothing.
void SetMusicFatalCleanup(void (*cleanup)());
