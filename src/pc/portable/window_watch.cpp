// No page protection to catch writes with (the page): every flush compares the
// whole window with its bank.
#include "pc/window_watch.h"

#include "pc/display.h"

namespace pc {

void AllowWindowWatch() {}
bool WatchWindowWrites(uint8_t*) { return false; }
uint32_t TakeWrittenPages() { return (1u << (kWindowSize / kWindowPageBytes)) - 1; }
void OpenWindowForLoad() {}
void CloseWindowAfterLoad() {}

}  // namespace pc
