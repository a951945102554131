/// @file
/// @brief The program's control of the sound kit: start-up (with the set-up file or the
/// set-up screen), the module, the frame-tick timer, the play status and the end.
/// Every operation either succeeds or ends the program through MusicFatalError.
#pragma once
#include <cstdint>

#include "kit/kit.h"

/// Exit code when the user leaves the sound set-up screen ("User exit!").
constexpr int kExitUserLeftSetup = 1;
/// Exit code when the kit fails (MusicFatalError).
constexpr int kExitKitFailure = kit::kExitKitFailure;

/// Position, pattern, row and sync of the playing module.
using PlayStatus = kit::PlayStatus;

extern PlayStatus polledStatus;    ///< filled by the kit at each poll
extern PlayStatus currentStatus;   ///< what the main loop reads
extern uint32_t tickRate;          ///< frame-tick rate, thousandths of a hertz
extern uint32_t previousPosition;  ///< currentStatus.position before the latest poll
extern uint32_t previousRow;       ///< currentStatus.row before the latest poll
extern kit::Module* moduleHandle;  ///< the loaded module; null before MusicInit and after MusicStop

/// Starts the kit and loads the module. Without a set-up file "PIM.CFG" in the
/// working directory (or with forceSetup 1) the set-up screen asks for the sound card
/// and the answers are saved; Esc there prints "User exit!" and ends the process with
/// exit code 1. Then the settings are read, the display's refresh rate is measured
/// into tickRate (fallbackTickRate, in thousandths of a hertz, when it cannot be),
/// the sound device is started and moduleFile is loaded.
/// @return the module, also kept in moduleHandle; any failure ends the program
/// through MusicFatalError.
kit::Module* MusicInit(const char* moduleFile, uint32_t fallbackTickRate, uint8_t forceSetup);
/// Registers FrameTickCallback at tickRate and starts playing the module. Returns 1.
int MusicStart();
/// Reads the play status into polledStatus and currentStatus, keeping the previous
/// position and row.
void MusicPoll();
/// Stops and frees the module, removes the timer callbacks and closes the kit.
/// Returns 1.
int MusicStop();
/// Stops and frees the playing module and loads another in its place (not playing
/// yet: call MusicPlay). Returns the new module.
kit::Module* MusicChangeModule(const char* moduleFile);
/// Plays the loaded module from its start. Returns 1.
int MusicPlay();
/// Sets the global volume, 0 (silent) to 64 (full); only the low 8 bits count.
/// 65..255 amplify by volume / 64 (clipped at the sample range) until the module's
/// own next global-volume command. 1 on success, 0 when the kit refused.
int MusicSetVolume(int32_t volume);
/// Seconds from the loaded module's start to where it first plays row `row` of
/// position `position`; below 0 when it never does (no such position or row).
double MusicTimeAt(uint32_t position, uint32_t row);
/// Runs the clean-up set with SetMusicFatalCleanup, prints "MIDAS error: <text>\n"
/// (the kit's last error) on standard output, closes the kit and ends the process
/// with exit code 255.
[[noreturn]] void MusicFatalError();

/// Called first by MusicFatalError, so that whoever took the keyboard and the
/// display can give them back before the message is printed. Null: nothing.
void SetMusicFatalCleanup(void (*cleanup)());
