#include "video/capture.h"

#include <cstdint>
#include <cstdio>
#include <iostream>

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

void WritePalette(std::FILE* file) {
  for (int i = 0; i < 256; ++i) {
    uint8_t red = 0, green = 0, blue = 0;
    GetDacEntry(i, red, green, blue);
    std::fputc(red, file);
    std::fputc(green, file);
    std::fputc(blue, file);
  }
}

void ReportCreateError(const char* fileName) {
  std::cout << "Error creating file" << fileName << "\n";
}

}  // namespace

// A file that cannot be created gets nothing written to it; there is nowhere to say
// so except the console, and this one prints nothing.
void SaveScreen(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) return;
  WriteScreen(file);
  std::fclose(file);
}

// The console lines come in their fixed order whatever happens: a file that cannot
// be created adds its error line and its capture is skipped, and the other file is
// still saved. The palette file is created after "Saving palette" is printed, so
// its error follows that line.
void SaveScreenAndPalette(const char* pictureFileName, const char* paletteFileName) {
  std::FILE* picture = std::fopen(pictureFileName, "wb");
  if (picture == nullptr) ReportCreateError(pictureFileName);
  std::cout << "Saving Picture" << "\n";
  if (picture != nullptr) {
    WriteScreen(picture);
    std::fclose(picture);
  }
  std::cout << "Saving palette" << "\n";
  std::FILE* palette = std::fopen(paletteFileName, "wb");
  if (palette == nullptr) {
    ReportCreateError(paletteFileName);
    return;
  }
  WritePalette(palette);
  std::fclose(palette);
}
