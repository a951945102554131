#include "video/capture.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "os/safe_file.h"
#include "pc/display.h"
#include "video/colour_registers.h"
#include "video/vesa_display.h"

namespace {

// Reads the screen bank by bank through the window, one byte per write call.
void WriteScreen(std::FILE* file) {
  ForEachScreenBank(0, [file](uint32_t, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) std::fputc(ScreenWindow[i], file);
  });
}

// The palette as read back from the registers: 256 entries in register order.
void WritePalette(std::FILE* file) {
  DacColour palette[256];
  for (int i = 0; i < 256; ++i) GetDacEntry(i, palette[i].red, palette[i].green, palette[i].blue);
  std::fwrite(palette, sizeof palette, 1, file);
}

// The console lines below are the program's own and say nothing of the reason:
// standard error gets it.
void ReportReason(const char* fileName, const char* failed, int error) {
  std::fprintf(stderr, "capture \"%s\" %s: %s\n", fileName, failed,
               error ? std::strerror(error) : "unknown error");
}

void ReportCreateError(const char* fileName) {
  ReportReason(fileName, "could not be created", errno);
  std::cout << "Error creating file" << fileName << "\n";
}

// Same shape as the line above: the name follows the message directly.
void ReportWriteError(const char* fileName) {
  ReportReason(fileName, "could not be written", errno);
  std::cout << "Error writing file" << fileName << "\n";
}

// Puts a written capture in place; a failed write (a full disk) leaves no file
// under the capture's name, and says so.
void Finish(os::SafeFile& file, const char* fileName) {
  errno = 0;
  if (!file.Commit()) ReportWriteError(fileName);
}

}  // namespace

// Each file is written under a temporary name and renamed into place once all of
// it is on the disk (os::SafeFile). A file that cannot be created gets nothing
// written to it and prints nothing on standard output (only its reason on standard
// error); a write that fails part-way is reported, as nothing else would tell the
// user that the capture is missing.
void SaveScreen(const char* fileName) {
  os::SafeFile file;
  errno = 0;
  if (!file.Open(fileName)) {
    ReportReason(fileName, "could not be created", errno);
    return;
  }
  WriteScreen(file.File());
  Finish(file, fileName);
}

// The console lines come in their fixed order whatever happens: a file that cannot
// be created adds its error line and its capture is skipped, and the other file is
// still saved. The palette file is created after "Saving palette" is printed, so
// its error follows that line.
void SaveScreenAndPalette(const char* pictureFileName, const char* paletteFileName) {
  os::SafeFile picture;
  errno = 0;
  const bool created = picture.Open(pictureFileName);
  if (!created) ReportCreateError(pictureFileName);
  std::cout << "Saving Picture"
            << "\n";
  if (created) {
    WriteScreen(picture.File());
    Finish(picture, pictureFileName);
  }
  std::cout << "Saving palette"
            << "\n";
  os::SafeFile palette;
  errno = 0;
  if (!palette.Open(paletteFileName)) {
    ReportCreateError(paletteFileName);
    return;
  }
  WritePalette(palette.File());
  Finish(palette, paletteFileName);
}
