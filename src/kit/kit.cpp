// The kit's sound device, module player and timer.
//
// Threads: the host's audio thread pulls samples (Render), the timer thread runs
// the callbacks and the No-Sound clock, the main thread loads, plays and polls.
// The modules and everything about the device are touched only under g_kit.mutex.
// Host audio calls (OpenAudio, CloseAudio, AudioFramesPlayed) and StopTimer are
// made without it: the host may hold its own audio lock while it calls Render, and
// a timer callback may be waiting for g_kit.mutex.
#include "kit/kit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/drivers.h"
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

namespace {

// Frames are accounted in chunks shorter than the shortest tick (255 BPM: 9.8 ms),
// so no row goes by unseen and the status trails the speaker by at most a chunk.
constexpr int kChunkDivisor = 400;  // 2.5 ms
constexpr int kMinRate = 8000, kMaxRate = 192000;
constexpr int kMaxChunk = kMaxRate / kChunkDivisor;
constexpr size_t kMaxMarks = 16384;  // a bound for a program that never asks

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

KitState g_kit;

int ChunkFrames() { return std::max(1, g_kit.device.rate / kChunkDivisor); }

uint32_t SyncKey(uint32_t pattern, uint32_t row) { return pattern << 16 | (row & 0xFFFF); }

// What nobody hears (No Sound, a replay) is mixed with the cheapest interpolation:
// it moves the sample positions exactly as the default does, it only computes the
// samples more roughly, and the mixing is most of a replay's time. The mixer's
// history differs for some milliseconds after a change, so a replay mixes its last
// moments in full before the output takes over.
constexpr pc::Nanoseconds kReplayWarmUp = 100'000'000;

void SetQuietMixingLocked(Module& m, bool quiet) {
  m.player->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, quiet ? 1 : 0);
}

bool QuietNowLocked() {
  return g_kit.device.noSound && !(g_kit.replayOverOutput && pc::Now() >= g_kit.replayWarmFrom);
}

void MarkLocked() {
  auto& p = *g_kit.playing->player;
  Mark m{g_kit.rendered, static_cast<uint32_t>(std::max(0, p.get_current_order())),
         static_cast<uint32_t>(std::max(0, p.get_current_pattern())),
         static_cast<uint32_t>(std::max(0, p.get_current_row())), 0};
  if (!g_kit.haveRow || m.order != g_kit.lastOrder || m.row != g_kit.lastRow) {
    g_kit.haveRow = true;
    g_kit.lastOrder = m.order;
    g_kit.lastRow = m.row;
    auto it = g_kit.playing->syncs.find(SyncKey(m.pattern, m.row));
    if (it != g_kit.playing->syncs.end()) g_kit.renderSync = it->second;
    // The module's own global-volume command replaces the music volume, gain
    // included, also when it sets the volume the player already has (full).
    if (g_kit.playing->amplified && (g_kit.playing->globalVolumeRows.count(SyncKey(m.pattern, m.row)) ||
                                     g_kit.playing->interactive->get_global_volume() != 1.0)) {
      p.set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, 0);
      g_kit.playing->amplified = false;
    }
  }
  m.sync = g_kit.renderSync;
  if (!g_kit.marks.empty()) {
    const Mark& last = g_kit.marks.back();
    if (last.frame == m.frame)
      g_kit.marks.pop_back();
    else if (last.order == m.order && last.pattern == m.pattern && last.row == m.row && last.sync == m.sync)
      return;  // the last mark still holds
  }
  g_kit.marks.push_back(m);
  if (g_kit.marks.size() > kMaxMarks) g_kit.marks.pop_front();
}

// Renders frames into out in the device's format, or, with out null, into scratch
// (No Sound: only the musical time matters).
void RenderLocked(void* out, int64_t frames) {
  // A replay over a real output mixes as the output does, so that the mixer's
  // history (interpolation, ramps) is the output's when it takes over.
  const int channels = out || g_kit.replayOverOutput ? g_kit.device.channels : 1;
  const int bits = out ? g_kit.device.bits : 16;
  const int chunk = ChunkFrames();
  int64_t done = 0;
  while (done < frames) {
    const int n = static_cast<int>(std::min<int64_t>(chunk, frames - done));
    int16_t* target = (out && bits == 16) ? static_cast<int16_t*>(out) + done * channels : g_kit.scratch;
    size_t got = 0;
    if (g_kit.playing) {
      try {
        auto& p = *g_kit.playing->player;
        got = channels == 2 ? p.read_interleaved_stereo(g_kit.device.rate, n, target)
                            : p.read(g_kit.device.rate, n, target);
      } catch (...) {
        got = 0;  // nothing may escape onto the audio thread; the rest is silence
      }
    }
    std::fill(target + got * channels, target + static_cast<size_t>(n) * channels, int16_t{0});
    if (out && bits == 8) {
      uint8_t* bytes = static_cast<uint8_t*>(out) + done * channels;
      for (int i = 0; i < n * channels; ++i) bytes[i] = static_cast<uint8_t>((target[i] >> 8) + 128);
    }
    done += n;
    g_kit.rendered += n;
    if (g_kit.playing && got > 0) MarkLocked();
  }
}

int64_t NoSoundFramesNow() {
  const pc::Nanoseconds ns = std::max<pc::Nanoseconds>(0, pc::Now() - g_kit.device.startTime);
  const int64_t rate = g_kit.device.rate;
  return ns / 1'000'000'000 * rate + ns % 1'000'000'000 * rate / 1'000'000'000;
}

// No Sound plays nothing but keeps musical time: render into scratch up to now.
void CatchUpLocked() {
  if (!g_kit.device.open || !g_kit.device.noSound) return;
  const int64_t target = NoSoundFramesNow();
  if (target <= g_kit.rendered) return;
  if (g_kit.playing && g_kit.replayOverOutput && !QuietNowLocked())
    SetQuietMixingLocked(*g_kit.playing, false);
  if (g_kit.playing)
    RenderLocked(nullptr, target - g_kit.rendered);
  else
    g_kit.rendered = target;
}

class KitAudio : public pc::AudioSource {
 public:
  void Render(void* samples, int frames) override {
    std::lock_guard lock(g_kit.mutex);
    if (g_kit.replayOverOutput) {
      const int bytes = frames * g_kit.device.channels * (g_kit.device.bits / 8);
      std::fill_n(static_cast<uint8_t*>(samples), bytes, g_kit.device.bits == 8 ? uint8_t{128} : uint8_t{0});
      g_kit.replaySilence += frames;
      return;
    }
    RenderLocked(samples, frames);
  }
};
KitAudio g_audio;

// Builds the player over the module's bytes; kOk or an error number.
int CreatePlayer(Module& m) {
  try {
    m.player.reset();
    m.player = std::make_unique<openmpt::module_ext>(m.bytes.data(), m.bytes.size(), m.log,
                                                     std::map<std::string, std::string>{{"dither", "0"}});
    m.player->set_repeat_count(-1);  // never ends: after the last order, on from the restart position
    m.interactive =
        static_cast<openmpt::ext::interactive*>(m.player->get_interface(openmpt::ext::interactive_id));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kInvalidModule;
  }
  if (!m.interactive) return kUnsupportedFunction;
  return kOk;
}

// The sync commands (XM effect W) and the global-volume commands (G set, H slide),
// found through the names the player gives its own command numbers. Within a row
// the rightmost channel's sync wins.
void FindSyncs(Module& m) {
  if (m.kind != ModuleKind::kXm) return;
  auto& p = *m.player;
  std::unordered_map<uint8_t, std::string> names;
  const int channels = p.get_num_channels();
  for (int pattern = 0; pattern < p.get_num_patterns(); ++pattern) {
    const int rows = p.get_pattern_num_rows(pattern);
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < channels; ++c) {
        uint8_t effect = p.get_pattern_row_channel_command(pattern, row, c, openmpt::module::command_effect);
        if (effect == 0) continue;
        auto it = names.find(effect);
        if (it == names.end())
          it = names
                   .emplace(effect, p.format_pattern_row_channel_command(pattern, row, c,
                                                                         openmpt::module::command_effect))
                   .first;
        if (it->second == "W")
          m.syncs[SyncKey(pattern, row)] =
              p.get_pattern_row_channel_command(pattern, row, c, openmpt::module::command_parameter);
        else if (it->second == "G" || it->second == "H")
          m.globalVolumeRows.insert(SyncKey(pattern, row));
      }
  }
}

bool Fail(int error) {
  SetLastError(error);
  return false;
}

void CloseDevice() {
  bool hostAudio;
  {
    std::lock_guard lock(g_kit.mutex);
    hostAudio = g_kit.device.open && !g_kit.device.noSound;
    g_kit.device.open = false;
  }
  if (hostAudio) pc::CurrentHost().CloseAudio();
}

}  // namespace

bool Startup() {
  Close();
  Settings() = SoundSetup{};
  SetLastError(kOk);
  return true;
}

bool Init() {
  CloseDevice();
  const SoundSetup s = Settings();
  DriverValues v;
  int driver = s.deviceNumber;
  if (driver < 0 || driver >= kDriverCount) {
    // -1 asks for detection; a number outside the table (a hand-made file) is
    // treated the same way rather than read past the table.
    driver = DetectFirst(&v);
  } else {
    v = OwnValues(driver);
    DriverValues found;
    if (s.cardType == -1 && s.port == -1 && s.irq == -1 && s.dma == -1 && DetectDriver(driver, &found))
      v = found;
  }
  if (s.cardType != -1) v.cardType = s.cardType;
  if (s.port != -1) v.port = s.port;
  if (s.irq != -1) v.irq = s.irq;
  if (s.dma != -1) v.dma = s.dma;

  Device d;
  d.driver = driver;
  d.values = v;
  // The mixer takes 8..192 kHz; a rate typed outside that is brought to the nearest.
  d.rate = std::clamp<int32_t>(s.mixingRate, kMinRate, kMaxRate);
  const SoundChoice choice = CurrentSoundChoice();
  if (choice == SoundChoice::kNever || (driver == kNoSoundDriver && choice == SoundChoice::kSettings)) {
    d.noSound = true;
    d.startTime = pc::Now();
    d.open = true;
    std::lock_guard lock(g_kit.mutex);
    g_kit.device = d;
    g_kit.rendered = 0;
    return true;
  }

  // Mixed whatever the card: "No Sound" has no output modes of its own, so the
  // music is mixed in the default stereo 16-bit.
  const bool forced = driver == kNoSoundDriver;
  const int mode = forced ? 0 : s.outputMode;
  if (mode & ~DriverInfo(driver).modes) return Fail(kUnsupportedOutputMode);
  d.noSound = false;
  // Mode 0, or one that names no channel layout or sample size: stereo, 16-bit.
  d.channels = (mode & kModeStereo) || !(mode & kModeMono) ? 2 : 1;
  d.bits = (mode & kMode8Bit) && !(mode & kMode16Bit) ? 8 : 16;
  pc::Host& host = pc::CurrentHost();
  if (!host.HasAudioOutput()) return Fail(kDeviceNotAvailable);
  pc::AudioFormat format{d.rate, d.channels, d.bits};
  {
    std::lock_guard lock(g_kit.mutex);
    g_kit.device = d;
    g_kit.rendered = 0;
  }
  if (!host.OpenAudio(&format, &g_audio)) return Fail(kHardwareFailure);
  std::lock_guard lock(g_kit.mutex);
  g_kit.device.rate = std::clamp(format.rate, kMinRate, kMaxRate);
  g_kit.device.channels = format.channels == 1 ? 1 : 2;
  g_kit.device.bits = format.bits == 8 ? 8 : 16;
  g_kit.device.open = true;
  return true;
}

bool Close() {
  RemoveTimerCallbacks();
  CloseDevice();
  std::lock_guard lock(g_kit.mutex);
  g_kit.playing = nullptr;
  for (Module* m : g_kit.modules) delete m;
  g_kit.modules.clear();
  g_kit.marks.clear();
  return true;
}

Module* LoadModule(const char* fileName) {
  try {
    errno = 0;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) {
      SetLastError(OpenErrorFromErrno(errno));
      return nullptr;
    }
    auto m = std::make_unique<Module>();
    uint8_t header[kModuleProbeSize];
    size_t got = std::fread(header, 1, sizeof header, f);
    if (got != sizeof header) {
      int error = std::ferror(f) ? ReadErrorFromErrno(errno) : kUnexpectedEof;
      std::fclose(f);
      SetLastError(error);
      return nullptr;
    }
    m->kind = ClassifyModule(header);
    m->bytes.assign(header, header + sizeof header);
    uint8_t buffer[65536];
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      m->bytes.insert(m->bytes.end(), buffer, buffer + got);
    const bool readFailed = std::ferror(f);
    const int err = errno;
    std::fclose(f);
    if (readFailed) {
      SetLastError(ReadErrorFromErrno(err));
      return nullptr;
    }
    int error = CheckModule(m->kind, m->bytes.data(), m->bytes.size());
    if (error == kOk) error = CreatePlayer(*m);
    if (error == kOk) {
      // The player recognises more formats than the header says; it must agree.
      const std::string type = m->player->get_metadata("type");
      if ((m->kind == ModuleKind::kXm && type != "xm") || (m->kind == ModuleKind::kS3m && type != "s3m") ||
          (m->kind == ModuleKind::kMod && (type == "xm" || type == "s3m")))
        error = kInvalidModule;
    }
    if (error != kOk) {
      SetLastError(error);
      return nullptr;
    }
    FindSyncs(*m);
    std::lock_guard lock(g_kit.mutex);
    g_kit.modules.insert(m.get());
    return m.release();
  } catch (const std::bad_alloc&) {
    SetLastError(kOutOfMemory);
    return nullptr;
  }
}

bool FreeModule(Module* module) {
  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.modules.count(module)) return Fail(kInvalidArguments);
  if (g_kit.playing == module) g_kit.playing = nullptr;
  g_kit.modules.erase(module);
  delete module;
  return true;
}

bool PlayModule(Module* module, int /*extraChannels: all mixing is in software*/) {
  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.modules.count(module)) return Fail(kInvalidArguments);
  if (!g_kit.device.open) return Fail(kChannelsNotOpen);
  CatchUpLocked();
  if (module->started) {
    // A module played before starts from its beginning, with its own volume.
    int error = CreatePlayer(*module);
    if (error != kOk) {
      if (g_kit.playing == module) g_kit.playing = nullptr;
      return Fail(error);
    }
  }
  module->started = true;
  g_kit.playing = module;
  SetQuietMixingLocked(*module, QuietNowLocked());
  if (g_kit.device.noSound) g_kit.rendered = std::max(g_kit.rendered, NoSoundFramesNow());
  g_kit.marks.clear();
  g_kit.haveRow = false;
  g_kit.renderSync = -1;
  g_kit.reportedSync = -1;
  MarkLocked();
  return true;
}

bool StopModule(Module* module) {
  std::lock_guard lock(g_kit.mutex);
  if (!module || g_kit.playing != module) return Fail(kNoModulePlaying);
  CatchUpLocked();
  g_kit.playing = nullptr;
  g_kit.marks.clear();
  return true;
}

bool GetPlayStatus(PlayStatus* status) {
  if (!status) return Fail(kInvalidArguments);
  bool hostAudio;
  {
    std::lock_guard lock(g_kit.mutex);
    hostAudio = g_kit.device.open && !g_kit.device.noSound && g_kit.playing;
  }
  const int64_t played = hostAudio ? pc::CurrentHost().AudioFramesPlayed() : 0;

  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.playing || g_kit.marks.empty()) {
    status->position = status->pattern = status->row = 0;
    status->sync = g_kit.reportedSync;
    return true;
  }
  int64_t heard = played;
  if (g_kit.device.noSound) {
    CatchUpLocked();
    heard = g_kit.rendered;
  }
  // The last mark at or before the frame now at the speaker; before the first
  // (older audio still in the device), the module's start.
  auto it = std::upper_bound(g_kit.marks.begin(), g_kit.marks.end(), heard,
                             [](int64_t frame, const Mark& m) { return frame < m.frame; });
  if (it != g_kit.marks.begin()) --it;
  const Mark m = *it;
  // The speaker only moves on: what it has left behind is never asked for again.
  g_kit.marks.erase(g_kit.marks.begin(), it);
  status->position = m.order;
  status->pattern = m.pattern;
  status->row = m.row;
  status->sync = g_kit.reportedSync = m.sync;
  return true;
}

bool SetMusicVolume(uint32_t volume) {
  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.playing) return true;
  // Channels play at volume * global / 64. The player's global volume stops at full
  // (64); what lies beyond, up to 255, goes into the player's output gain, and the
  // player clips what then passes the sample range.
  const uint32_t global = volume & 0xFF;
  Module& m = *g_kit.playing;
  m.interactive->set_global_volume(std::min<uint32_t>(global, 64) / 64.0);
  m.amplified = global > 64;
  const double millibel = m.amplified ? 2000.0 * std::log10(global / 64.0) : 0.0;
  m.player->set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL,
                             static_cast<int32_t>(std::lround(millibel)));
  return true;
}

double ModuleTimeAt(Module* module, uint32_t order, uint32_t row) {
  std::vector<uint8_t> bytes;
  {
    std::lock_guard lock(g_kit.mutex);
    if (!g_kit.modules.count(module)) return -1;
    bytes = module->bytes;
  }
  // A player of its own: the module's may be playing, and a seek would move it.
  try {
    std::ostringstream log;
    openmpt::module probe(bytes.data(), bytes.size(), log);
    if (static_cast<int>(order) >= probe.get_num_orders()) return -1;
    const int pattern = probe.get_order_pattern(static_cast<int>(order));
    if (pattern < 0 || static_cast<int>(row) >= probe.get_pattern_num_rows(pattern)) return -1;
    return probe.set_position_order_row(static_cast<int>(order), static_cast<int>(row));
  } catch (...) {
    return -1;
  }
}

void BeginReplay(int64_t until) {
  std::lock_guard lock(g_kit.mutex);
  g_kit.replayWarmFrom = until == INT64_MAX ? INT64_MAX : until - kReplayWarmUp;
  if (!g_kit.device.open) return;
  if (!g_kit.device.noSound && !g_kit.replayOverOutput) {
    g_kit.replayOverOutput = true;
    g_kit.outputRendered = g_kit.rendered;
    g_kit.replaySilence = 0;
    g_kit.device.noSound = true;
    // Counted from the run's start, as an output that counts by the clock does.
    g_kit.device.startTime = pc::Now();
  }
  // The clock has gone back: the frames count from it again, as at the module's start.
  g_kit.playing = nullptr;
  g_kit.marks.clear();
  g_kit.rendered = NoSoundFramesNow();
}

void EndReplay() {
  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.replayOverOutput) return;
  CatchUpLocked();  // the module exactly at the run's end
  if (g_kit.playing) SetQuietMixingLocked(*g_kit.playing, false);
  g_kit.replayOverOutput = false;
  g_kit.device.noSound = false;
  g_kit.rendered = g_kit.outputRendered + g_kit.replaySilence;
  // What the output plays before this frame is the run's silence: until it is
  // through, the position heard is the first mark's.
  g_kit.marks.clear();
  g_kit.haveRow = false;
  if (g_kit.playing) MarkLocked();
}

bool SetTimerCallbacks(uint32_t rateMilliHz, bool /*displaySync*/, TimerCallback preVr, TimerCallback immVr,
                       TimerCallback inVr) {
  // The display sync flag is not honoured: the virtual display raises no retrace
  // interrupt, so the timer always runs free at the rate given.
  if (rateMilliHz == 0) return Fail(kInvalidArguments);
  RemoveTimerCallbacks();
  pc::TimerId id = pc::StartTimer(rateMilliHz, [preVr, immVr, inVr] {
    if (preVr) preVr();
    if (immVr) immVr();
    {
      std::lock_guard lock(g_kit.mutex);
      CatchUpLocked();
    }
    if (inVr) inVr();
  });
  if (id == 0) return Fail(kInvalidArguments);
  std::lock_guard lock(g_kit.timerMutex);
  g_kit.timer = id;
  return true;
}

bool RemoveTimerCallbacks() {
  std::lock_guard lock(g_kit.timerMutex);
  if (g_kit.timer) pc::StopTimer(g_kit.timer);
  g_kit.timer = 0;
  return true;
}

}  // namespace kit
