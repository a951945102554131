// The module player: loading and freeing modules, playing and stopping them, the
// play status as heard, the music volume and the time of a position. Modules are
// touched only under g_kit.mutex (kit_internal.h); AudioFramesPlayed is asked
// without it, as the host may hold its audio lock while it calls Render.
#include "kit/kit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit_internal.h"
#include "kit/module_check.h"
#include "pc/host.h"

namespace kit {
namespace {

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

}  // namespace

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

}  // namespace kit
