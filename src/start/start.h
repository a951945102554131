/// @file
/// @brief The start of a program: a host, the virtual PC, the frame timer and a clean
/// shutdown, so that the rest of `main` is the effect loop.
///
/// A program calls vunt::Start() first in `main`. It picks the host (the `PIM_HOST`
/// environment variable: `sdl`, a window with audio, the default when a display
/// exists; `headless`, no window and no audio, for tests and scripts), installs it
/// into the virtual PC and arranges that at exit the frame timer stops, the keyboard
/// vector is given back and the window is closed or the terminal restored, also
/// after Ctrl+C. What the program prints on standard output shows as the PC showed
/// it (code page 437 characters; on the window's text screen in text mode).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// The start entry point and the frame loop helper for programs on the library.
namespace vunt {

/// Exit code when no host can run (no display and no `PIM_HOST=headless`).
constexpr int kExitNoHost = 3;
/// Exit code when the library touched the virtual PC before vunt::Start().
constexpr int kExitUsedBeforeStart = 4;
/// Exit code when what the program was to write did not arrive: its standard output
/// (a full disk), a log it was asked for, or, in a browser page, its generated files
/// (the music, the picture, the gallery's cursor) in the page's memory.
constexpr int kExitOutputFailed = 5;
/// The same code, named for the page's generated files.
constexpr int kExitNoPageFiles = kExitOutputFailed;

/// What vunt::Start() sets up beside the host.
struct StartOptions {
  /// Rate of the frame timer that advances `FrameTick`, in thousandths of a hertz
  /// (70000 = 70 Hz, the VGA's text-mode refresh). 0: no frame timer, for a program
  /// whose tick comes from elsewhere (the music).
  uint32_t frameRateMillihertz = 70000;
  /// The window's title (the page's, in a browser); null: the program's name.
  const char* title = nullptr;
  /// The keys the program reads through its keyboard handler (`KeyState`), as
  /// set-1 scan codes; Esc always counts. The window's own keys for whoever watches
  /// (Space pause, `.` one frame on, F12 screenshot, `+`/`-` volume, M mute, F1 the
  /// key list) never take one of these: where a key is both, the program gets it.
  std::vector<uint8_t> programKeys = {};
};

/// Starts the program: host, virtual PC, frame timer, clean shutdown at exit.
///
/// @param programName the name that prefixes messages on standard error, and the
/// window's title unless StartOptions::title gives another.
/// @param options the frame timer's rate.
///
/// When no host can run, prints `<programName>: <reason>` on standard error and ends
/// the process with kExitNoHost. A second call prints a message naming both calls
/// and is otherwise ignored: the first start stays in effect. When the program used
/// the virtual PC before this call (a video mode, a colour register, the keyboard
/// vector, the mouse driver, a timer or a wait), that use has already ended the
/// process with a message naming it and the exit code kExitUsedBeforeStart.
void Start(const char* programName, const StartOptions& options = {});

/// True once vunt::Start() has run.
bool Started();

/// Ends one frame of an effect loop: saves the frame when the `PIM_DUMP_FRAMES`
/// environment variable lists its number (as `frame-<n>.png` in `PIM_DUMP_DIR`, by
/// default the working directory; a palette PNG of display memory and the colour
/// table), then waits for the next frame tick.
///
/// Call it after presenting the frame. Frames are numbered from 1.
/// @return false once the user asked to quit (Esc held in `KeyState`, which needs
/// `InstallKeyboard()`, or the window closed, or Ctrl+C), so that
/// `while (vunt::NextFrame())` is a whole effect loop. Without a frame timer
/// (StartOptions::frameRateMillihertz 0) it does not wait.
bool NextFrame();

/// The number of frames vunt::NextFrame() has ended so far.
uint32_t FrameNumber();

/// Exit code when the start time asked for (`--start`, `PIM_START`) is not a number
/// of seconds from 0 on.
constexpr int kExitBadStartTime = 6;

/// The part of a program the watcher can seek in: its graphics part, from setting
/// the mode to the end of its frame loop.
struct SeekablePart {
  /// Runs the part: sets the mode, starts the program's music and timers, runs the
  /// frame loop. Its value is vunt::RunSeekable()'s. It must let every exception
  /// through (no `catch (...)` around a wait): a seek unwinds it out of its wait.
  int (*run)() = nullptr;
  /// Puts the program's own state back as it was before `run` first started
  /// (globals, buffers, a keyboard handler `run` installed), so that `run` can start
  /// again from its beginning. Called before every re-run.
  void (*reset)() = nullptr;
  /// How long the part runs in seconds, where known (the notices show it, seeks stop
  /// there); below 0: not known.
  double lengthSeconds = -1;
};

/// Runs `part` so that the watcher can seek in it: Left/Right (1 s), Shift+Left/Right
/// and PageUp/PageDown (5 s), Home (its start), `,` (a frame back), the start time
/// (SetStartTime) and, in the page, its controls. A seek unwinds the part out of its
/// wait, calls `reset`, and runs the part again from its start in virtual time, as
/// fast as it computes, with nothing shown, heard or taken from the keyboard, up to
/// the moment sought; from there it goes on in real time, its music playing from that
/// moment. The program's timers (vunt::Start's frame timer, the kit's) start again
/// at the same moments as in the first run, so the picture reached is the one an
/// uninterrupted run has at that moment. Positions count from the moment
/// RunSeekable is called.
int RunSeekable(const SeekablePart& part);

/// Where RunSeekable starts, in seconds from the start of its part (0: at once).
void SetStartTime(double seconds);
/// A time as the command line gives it: plain decimal seconds, digits with an
/// optional fraction ("12", "12.5", ".5", "12."), nothing else (no sign, exponent or hex).
/// False for anything else; the caller checks the range.
bool ParseDecimalSeconds(const char* text, double* seconds);
/// A program's command line as ReadStartTime reads it.
struct StartArguments {
  /// `--help` was given: the program answers it (ReadStartTime leaves it alone).
  bool help = false;
  /// The value of the last `--start SECONDS` or `--start=SECONDS`; null: none.
  const char* start = nullptr;
  /// The last `--start` came last, without its value.
  bool startWithoutValue = false;
  /// Every other argument, in order.
  std::vector<std::string> ignored;
};
/// Sorts the arguments after argv[0]; `--start` takes the next one as its value.
StartArguments ParseStartArguments(int argc, char** argv);

/// Reads a start time: the arguments `--start SECONDS` (or `--start=SECONDS`), else
/// the environment variable `PIM_START`. Other arguments (but `--help`) are ignored,
/// said in one note on standard error. Returns false with a message on standard
/// error naming `programName` for a value that is not a number of seconds from 0
/// on; the program then ends with kExitBadStartTime.
bool ReadStartTime(int argc, char** argv, const char* programName);

/// The exit code for `main` to return after a run that ended with `code`. First it
/// makes sure that what the program printed has reached standard output; when it
/// could not (a full disk), it says so on standard error, and a run that would
/// otherwise have been a normal end (0) ends with kExitOutputFailed. When a stop
/// signal (Ctrl+C, SIGTERM, SIGHUP) ended a normal run: 128 + the signal's number,
/// as a shell reports a process that a signal ended, so that scripts can tell a stop
/// from a finished run; Esc and the window's close button stay a normal end. Else
/// `code`.
int ExitStatus(int code);

}  // namespace vunt
