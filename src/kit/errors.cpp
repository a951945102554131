/*
 * Maps the kit's error numbers to texts, keeps the last error, and turns a system errno into one
 * of those numbers. The open, read and write conversions share CommonFileError, which returns kOk
 * when no shared reason applies, and each then substitutes its own fallback. ErrorExit records the
 * error, closes the kit and ends the process.
 */
#include "kit/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kit/kit.h"
#include "pc/errno_codes.h"

namespace kit {
namespace {

// Indexed by error number, so the order must follow the Error enum entry for entry, kErrorCount
// texts in all.
constexpr const char* kTexts[kErrorCount] = {
    "OK",
    "Undefined error",
    "Out of memory",
    "Heap corrupted",
    "Invalid memory block",
    "Out of EMS memory",
    "EMS memory heap corrupted",
    "Invalid EMS memory block",
    "Expanded Memory Manager failure",
    "Out of soundcard memory",
    "Soundcard memory heap corrupted",
    "Invalid soundcard memory block",
    "Out of sample handles",
    "Unable to open file",
    "Unable to read file",
    "Invalid module file",
    "Invalid instrument in module",
    "Invalid pattern data in module",
    "Invalid channel number",
    "Invalid sample handle",
    "Sound Device channels not open",
    "Sound Device hardware failure",
    "Invalid function arguments",
    "File does not exist",
    "Invalid file handle",
    "Access denied",
    "File exists",
    "Too many open files",
    "Disk full",
    "Unexpected end of file",
    "Invalid path",
    "Unable to write file",
    "Unable to lock Virtual DMA buffer",
    "Unable to use Virtual DMA Services",
    "Invalid Virtual DMA Service version",
    "DPMI failure",
    "Invalid segment descriptor",
    "Out of system resources",
    "Invalid device used",
    "Unsupported function used",
    "Device is not available",
    "Device is busy",
    "Unsupported output mode used",
    "Unable to lock memory",
    "DirectSound Window Handle not set",
    "Invalid ADPCM data",
    "Invalid sample type",
    "No module is being played",
};

int g_lastError = kOk;

// Reasons that any file operation may give, as DOS would name them.
int CommonFileError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EBADF: return kInvalidFileHandle;
    case ENOMEM: return kOutOfMemory;
    case EEXIST: return kFileExists;
    case ENAMETOOLONG:
    case ELOOP: return kInvalidPath;
    // kOk here is not a success: it tells the caller to use its own error for this reason.
    default: return kOk;
  }
}

}  // namespace

const char* ErrorText(int error) {
  if (error < 0 || error >= kErrorCount) return kTexts[kUndefined];
  return kTexts[error];
}

int LastError() { return g_lastError; }
void SetLastError(int error) { g_lastError = error; }

int OpenErrorFromErrno(int err) {
  int error = CommonFileError(err);
  // An unmatched reason gives kUndefined. For example, EIO on an open gives kUndefined, whereas
  // the same EIO on a read gives kFileRead.
  return error != kOk ? error : kUndefined;
}

int ReadErrorFromErrno(int err) {
  if (err == 0) return kFileRead;
  int error = CommonFileError(err);
  return error != kOk ? error : kFileRead;
}

int WriteErrorFromErrno(int err) {
  if (err == 0) return kFileWrite;
  // Checked before the common reasons, so running out of space or quota, or a file growing too
  // large, reports kDiskFull rather than a write failure.
  if (err == ENOSPC || err == pc::kErrQuota || err == EFBIG) return kDiskFull;
  int error = CommonFileError(err);
  return error != kOk ? error : kFileWrite;
}

void ErrorExit(int error, const char* about) {
  SetLastError(error);
  Close();
  // Flushes buffered standard output first so that it comes out ahead of the error message, which
  // goes to standard error.
  std::fflush(stdout);
  std::fprintf(stderr, "MIDAS Error: %s\n", ErrorText(error));
  if (about) std::fprintf(stderr, "%s\n", about);
  std::exit(kExitKitFailure);
}

}  // namespace kit
