/// @file
/// @brief The sound kit: settings and set-up, the sound device, a module player and the
/// timer that calls the program back. Every operation returns nonzero (or a
/// non-null handle) on success; on failure LastError() says why.
///
/// Music synchronisation: in FastTracker 2 modules the effect Wxx (which the tracker
/// does not use and the player ignores) is the sync command; the play status
/// reports xx of the last one heard, -1 until the first. Other formats carry none.
#pragma once
#include <cstdint>

#include "kit/errors.h"
#include "kit/settings.h"

namespace kit {

/// Where the playing module is, as the listener hears it.
struct PlayStatus {
  uint32_t position;  ///< index in the order list
  uint32_t pattern;   ///< pattern number played at that position
  uint32_t row;       ///< row within the pattern, from 0
  int32_t sync;       ///< argument of the last sync command heard, -1 before the first
};

/// A loaded module, owned by the kit (free it with FreeModule).
class Module;

/// A routine the kit's timer calls, with interrupt semantics.
using TimerCallback = void (*)();

/// Puts the settings at their defaults and clears the last error.
bool Startup();
/// The set-up dialogue on the text screen; nonzero when every question was answered,
/// zero on Esc (last error 0) or when no text console can be shown (last error set).
bool Config();
/// Refresh rate of the display mode in force, in thousandths of a hertz; 0 when it
/// cannot be measured (outside 35000..250000).
uint32_t GetDisplayRefreshRate();
/// Starts the sound device chosen by the settings.
bool Init();
/// Shuts everything down that Startup and Init began; safe to call at any time.
bool Close();

/// Loads a FastTracker 2 module (.XM) from a file. Null when the file is missing,
/// unreadable, truncated or not a module, with the reason in LastError().
Module* LoadModule(const char* fileName);
/// Frees a loaded module; a module still playing stops. False ("Invalid function
/// arguments") for a module the kit does not hold: null, or one freed already.
bool FreeModule(Module* module);
/// Starts playing a module from its first position, looping for ever from its
/// restart position; a module played before starts again from its beginning.
/// extraChannels is accepted and unused (all mixing is in software). False for a
/// module the kit does not hold, or when Init has not started the device.
bool PlayModule(Module* module, int extraChannels);
/// Stops a playing module; false for null or a module that is not playing.
bool StopModule(Module* module);
/// What the listener hears now. With no module playing: position, pattern and row 0,
/// sync unchanged.
bool GetPlayStatus(PlayStatus* status);
/// Low 8 bits are the global volume, 0 (silent) to 64 (full). 65..255 amplify by
/// volume / 64, clipped at the sample range, until the module's own next
/// global-volume command (any, also one to full) sets the volume instead.
bool SetMusicVolume(uint32_t volume);

/// Seconds from a loaded module's start to where it first plays row `row` of order
/// position `order`; below 0 when it never does or the module is not the kit's.
double ModuleTimeAt(Module* module, uint32_t order, uint32_t row);

/// Seeking: the program is re-run from an earlier moment of the clock (a fast run),
/// so the playing module stops and the device counts frames by the clock as "No
/// Sound" does, feeding the audio output silence, until EndReplay. The program
/// plays its module again within the run, which then follows the run's clock.
/// `until`: where the run is to end, so that its last moments are mixed as the
/// output mixes them (what comes out after it then is exactly what an
/// uninterrupted run plays); earlier moments are mixed coarsely, for speed.
void BeginReplay(int64_t until = INT64_MAX);
/// Back to the device: the module plays on from exactly where the run left it,
/// and the position reported stays there until the output has played the silence
/// still queued before it.
void EndReplay();

/// Timer callbacks every 1193180000 / rate ticks of the 1193180 Hz system timer:
/// slot 1, slot 2, the kit's music update, slot 3. Null slots are skipped.
bool SetTimerCallbacks(uint32_t rateMilliHz, bool displaySync, TimerCallback preVr, TimerCallback immVr,
                       TimerCallback inVr);
/// Stops the timer callbacks SetTimerCallbacks started (the music goes on being
/// mixed by the device); after it returns none of them runs again.
bool RemoveTimerCallbacks();

}  // namespace kit
