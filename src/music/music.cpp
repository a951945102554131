/*
 * Drives the sound kit through shared globals: MusicInit starts the kit, runs the set-up screen or
 * reads the set-up file, picks the tick rate and loads the module into moduleHandle. MusicStart,
 * MusicPlay, MusicChangeModule and MusicStop then act on that handle, and MusicPoll shifts the
 * play status. Every kit failure goes to MusicFatalError, which runs the registered clean-up once,
 * prints the kit's error and exits.
 */
#include "music/music.h"

#include <cstdio>
#include <cstdlib>

#include "tick/frame_tick.h"

PlayStatus polledStatus{};
PlayStatus currentStatus{};
uint32_t tickRate = 0;
uint32_t previousPosition = 0;
uint32_t previousRow = 0;
kit::Module* moduleHandle = nullptr;

namespace {
constexpr char kSetupFile[] = "PIM.CFG";
void (*g_fatalCleanup)() = nullptr;
const char* g_loading = nullptr;  // the module file being loaded, for the message

// Records the file name first so that MusicFatalError, which never returns, can name it on
// standard error; the name is cleared only after a successful load.
kit::Module* LoadOrFail(const char* moduleFile) {
  g_loading = moduleFile;
  kit::Module* module = kit::LoadModule(moduleFile);
  if (!module) MusicFatalError();
  g_loading = nullptr;
  return module;
}
}  // namespace

void SetMusicFatalCleanup(void (*cleanup)()) { g_fatalCleanup = cleanup; }

void MusicFatalError() {
  if (g_fatalCleanup) {
    // Once only, even should the clean-up itself end up here again.
    void (*cleanup)() = g_fatalCleanup;
    // Cleared before the call, so a failure inside the clean-up re-enters here and goes straight
    // to the message.
    g_fatalCleanup = nullptr;
    cleanup();
  }
  const char* text = kit::ErrorText(kit::LastError());
  std::printf("MIDAS error: %s\n", text);
  // Should standard output not take the message (a full disk), standard error gets
  // it too; and the kit's text does not say which file it could not load.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) std::fprintf(stderr, "MIDAS error: %s\n", text);
  if (g_loading) std::fprintf(stderr, "the module \"%s\" could not be loaded\n", g_loading);
  kit::Close();
  std::exit(kExitKitFailure);
}

kit::Module* MusicInit(const char* moduleFile, uint32_t fallbackTickRate, uint8_t forceSetup) {
  previousPosition = 0;
  previousRow = 0;
  if (!kit::Startup()) MusicFatalError();

  bool haveSetup = false;
  // Only existence is tested; the file is opened and closed at once, and kit::LoadConfig reads its
  // contents later.
  if (std::FILE* f = std::fopen(kSetupFile, "rb")) {
    haveSetup = true;
    std::fclose(f);
  }
  if (!haveSetup || forceSetup == 1) {
    if (!kit::Config()) {
      // A refused set-up with no kit error is taken as the user leaving with Esc; any recorded
      // error is fatal.
      if (kit::LastError() != 0) MusicFatalError();
      std::printf("User exit!\n");
      kit::Close();
      std::exit(kExitUserLeftSetup);
    }
    kit::SaveConfig(kSetupFile);
  }
  kit::LoadConfig(kSetupFile);

  tickRate = kit::GetDisplayRefreshRate();
  if (tickRate == 0) tickRate = fallbackTickRate;

  if (!kit::Init()) MusicFatalError();
  moduleHandle = LoadOrFail(moduleFile);
  return moduleHandle;
}

int MusicStart() {
  if (!kit::SetTimerCallbacks(tickRate, false, FrameTickCallback, nullptr, nullptr)) MusicFatalError();
  if (!kit::PlayModule(moduleHandle, 0)) MusicFatalError();
  return 1;
}

void MusicPoll() {
  if (!kit::GetPlayStatus(&polledStatus)) MusicFatalError();
  // The old values must be copied before currentStatus is overwritten, so callers can spot a
  // change of row or position.
  previousPosition = currentStatus.position;
  previousRow = currentStatus.row;
  currentStatus = polledStatus;
}

int MusicStop() {
  if (!kit::StopModule(moduleHandle)) MusicFatalError();
  if (!kit::FreeModule(moduleHandle)) MusicFatalError();
  moduleHandle = nullptr;
  if (!kit::RemoveTimerCallbacks()) MusicFatalError();
  if (!kit::Close()) MusicFatalError();
  return 1;
}

kit::Module* MusicChangeModule(const char* moduleFile) {
  if (!kit::StopModule(moduleHandle)) MusicFatalError();
  if (!kit::FreeModule(moduleHandle)) MusicFatalError();
  moduleHandle = LoadOrFail(moduleFile);
  return moduleHandle;
}

int MusicPlay() {
  if (!kit::PlayModule(moduleHandle, 0)) MusicFatalError();
  return 1;
}

int MusicSetVolume(int32_t volume) { return kit::SetMusicVolume(static_cast<uint32_t>(volume)) ? 1 : 0; }

double MusicTimeAt(uint32_t position, uint32_t row) { return kit::ModuleTimeAt(moduleHandle, position, row); }
