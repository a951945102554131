/// @file
/// @brief The kit's error numbers, their texts, the last error and the kit's own exit for
/// errors it cannot hand back to its caller.
#pragma once

/// The sound kit: settings and set-up, output devices, the module player.
namespace kit {

/// The kit's error numbers; ErrorText gives each one's text.
enum Error : int {
  kOk = 0,
  kUndefined = 1,
  kOutOfMemory = 2,
  kHeapCorrupted = 3,
  kInvalidBlock = 4,
  kOutOfEms = 5,
  kEmsHeapCorrupted = 6,
  kInvalidEmsBlock = 7,
  kEmmFailure = 8,
  kOutOfCardMemory = 9,
  kCardHeapCorrupted = 10,
  kInvalidCardBlock = 11,
  kOutOfSampleHandles = 12,
  kFileOpen = 13,
  kFileRead = 14,
  kInvalidModule = 15,
  kInvalidInstrument = 16,
  kInvalidPatternData = 17,
  kInvalidChannel = 18,
  kInvalidSampleHandle = 19,
  kChannelsNotOpen = 20,
  kHardwareFailure = 21,
  kInvalidArguments = 22,
  kFileNotFound = 23,
  kInvalidFileHandle = 24,
  kAccessDenied = 25,
  kFileExists = 26,
  kTooManyFiles = 27,
  kDiskFull = 28,
  kUnexpectedEof = 29,
  kInvalidPath = 30,
  kFileWrite = 31,
  kVdsLock = 32,
  kVdsUnavailable = 33,
  kVdsVersion = 34,
  kDpmiFailure = 35,
  kInvalidDescriptor = 36,
  kOutOfResources = 37,
  kInvalidDevice = 38,
  kUnsupportedFunction = 39,
  kDeviceNotAvailable = 40,
  kDeviceBusy = 41,
  kUnsupportedOutputMode = 42,
  kMemoryLock = 43,
  kNoWindowHandle = 44,
  kInvalidAdpcm = 45,
  kInvalidSampleType = 46,
  kNoModulePlaying = 47,
};

/// How many error numbers there are (0 to 47).
constexpr int kErrorCount = 48;

/// The text of an error number; numbers outside 0..47 give "Undefined error".
const char* ErrorText(int error);
/// The number of the last error, 0 when none since start-up.
int LastError();
/// Records an error number as the last error (any value is kept as it is).
void SetLastError(int error);

/// Errors of opening a file, by the system's reason (errno).
int OpenErrorFromErrno(int err);
/// @{
/// Errors of a read or a write that failed, by the system's reason; 0 = none reported.
int ReadErrorFromErrno(int err);
int WriteErrorFromErrno(int err);
/// @}

/// Exit code of a program that the kit ends (ErrorExit; the music control's fatal
/// error uses it too).
constexpr int kExitKitFailure = 255;

/// Closes the kit, writes "MIDAS Error: <text>\n" to standard error and ends the
/// process with kExitKitFailure. `about`, when given, follows on a line of its own
/// (the text alone does not say which file could not be read or written).
[[noreturn]] void ErrorExit(int error, const char* about = nullptr);

}  // namespace kit
