// Between the kit's parts (kit.cpp, device_mixing.cpp, module_player.cpp,
// seek_replay.cpp, timer_callbacks.cpp): the state they share and who may touch it.
//
// Threads: the host's audio thread pulls samples (Render), the timer thread runs
// the callbacks and the No-Sound clock, the main thread loads, plays and polls.
// The modules and everything about the device are touched only under g_kit.mutex.
// Host audio calls (OpenAudio, CloseAudio, AudioFramesPlayed) and StopTimer are
// made without it: the host may hold its own audio lock while it calls Render, and
// a timer callback may be waiting for g_kit.mutex.
#pragma once
#include <cstdint>
#include <deque>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/drivers.h"
#include "kit/kit.h"
#include "kit/module_check.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/timer.h"

namespace kit {

class Module {
 public:
  std::vector<uint8_t> bytes;
  ModuleKind kind = ModuleKind::kXm;
  std::ostringstream log;  // the player's warnings; declared before the player, which writes here
  std::unique_ptr<openmpt::module_ext> player;
  openmpt::ext::interactive* interactive = nullptr;
  std::unordered_map<uint32_t, int32_t> syncs;    // pattern << 16 | row -> Wxx argument
  std::unordered_set<uint32_t> globalVolumeRows;  // pattern << 16 | row of each Gxx or Hxy
  bool started = false;                           // played before: the next play starts afresh
  bool amplified = false;                         // a music volume above 64 is in the output gain
};

// Frames are accounted in chunks shorter than the shortest tick (255 BPM: 9.8 ms),
// so no row goes by unseen and the status trails the speaker by at most a chunk.
constexpr int kChunkDivisor = 400;  // 2.5 ms
constexpr int kMinRate = 8000, kMaxRate = 192000;
constexpr int kMaxChunk = kMaxRate / kChunkDivisor;

struct Mark {
  int64_t frame;  // the state below holds from this frame on
  uint32_t order, pattern, row;
  int32_t sync;
};

struct Device {
  bool open = false;
  bool noSound = true;
  int driver = kNoSoundDriver;
  DriverValues values;
  int rate = 44100, channels = 1, bits = 16;
  pc::Nanoseconds startTime = 0;  // No Sound: frames are counted by the clock from here
};

// Everything the kit keeps. All but the timer fields are guarded by mutex; the
// timer id has its own lock, as a timer callback may be waiting for mutex while
// the timer is being stopped.
struct KitState {
  std::mutex mutex;
  Device device;
  std::set<Module*> modules;
  Module* playing = nullptr;
  int64_t rendered = 0;  // frames rendered since the device opened
  std::deque<Mark> marks;
  bool haveRow = false;
  uint32_t lastOrder = 0, lastRow = 0;
  int32_t renderSync = -1;    // sync at the render position
  int32_t reportedSync = -1;  // sync as last reported
  int16_t scratch[kMaxChunk * 2];
  // A replay (seek) over a real output: the frames it took meanwhile, all silence.
  bool replayOverOutput = false;
  int64_t outputRendered = 0, replaySilence = 0;
  pc::Nanoseconds replayWarmFrom = INT64_MAX;  // the replay's last moments, mixed in full

  std::mutex timerMutex;
  pc::TimerId timer = 0;
};

extern KitState g_kit;  // kit.cpp

inline uint32_t SyncKey(uint32_t pattern, uint32_t row) { return pattern << 16 | (row & 0xFFFF); }

inline bool Fail(int error) {
  SetLastError(error);
  return false;
}

// The device's mixing (device_mixing.cpp). The functions named ...Locked are
// called with g_kit.mutex held.

// Marks the playing module's position at the frames rendered so far.
void MarkLocked();
// Renders frames in the device's format; with out null, into scratch.
void RenderLocked(void* out, int64_t frames);
// The frames the No-Sound clock has counted since the device started.
int64_t NoSoundFramesNow();
// No Sound: renders into scratch up to now.
void CatchUpLocked();

// The host's audio output pulls the device's frames here, on its own thread.
class KitAudio : public pc::AudioSource {
 public:
  void Render(void* samples, int frames) override;
};
extern KitAudio g_audio;

// The quiet mixing of what nobody hears (seek_replay.cpp).
void SetQuietMixingLocked(Module& m, bool quiet);
bool QuietNowLocked();

}  // namespace kit
