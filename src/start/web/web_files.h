// The files a page does not have: the start writes them before the program runs.
#pragma once

namespace vunt {

// Writes the generated music, picture and gallery cursor into the working
// directory (a page has no files of its own) and copies a kept "PIM.CFG" from the
// browser's storage there. Ends the program with a message when it cannot.
void PrepareWebFiles(const char* programName);

}  // namespace vunt
