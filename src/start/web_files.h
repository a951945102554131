// What the browser build adds around the programs: the files a page does not have,
// and the page's view of the intro's frames.
#pragma once

namespace app {

// Writes the generated music, picture and gallery cursor into the working
// directory (a page has no files of its own) and copies a kept "PIM.CFG" from the
// browser's storage there. Ends the program with a message when it cannot.
void PrepareWebFiles(const char* programName);

// The intro reports each frame to the page (Module.pimReportFrame: frame, position,
// pattern, row, stage, reveal step, glitch, busy milliseconds); while the page's
// Module.pimHold(Module.pimFrame) returns true the intro holds the frame it has
// just shown, the music going on (tests compare the canvas then).
void ReportFramesToPage();

}  // namespace app
