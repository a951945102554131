/// @file
/// Screen and palette capture: what the card shows, read back from display memory
/// through the window, into headerless files.
///   picture: 307200 bytes, rows top to bottom, one colour number per pixel;
///   palette: 768 bytes, entries 0..255 as red, green, blue (6-bit values).
#pragma once

/// Writes the picture capture; prints nothing, also when the file cannot be created
/// (then nothing is written). The window is left at position 4.
void SaveScreen(const char* fileName);
/// Writes the picture capture and then the palette capture, reporting "Saving
/// Picture" and "Saving palette" on standard output. A file that cannot be created
/// is reported as "Error creating file<name>" and its capture is skipped.
void SaveScreenAndPalette(const char* pictureFileName, const char* paletteFileName);
