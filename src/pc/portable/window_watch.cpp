// No page protection to catch writes with (the page, Windows): every flush compares
// the whole window with its bank, every present the whole back buffer.
#include "pc/window_watch.h"

#include "pc/display.h"

namespace pc {

void AllowWindowWatch() {}
bool WatchWindowWrites(uint8_t*) { return false; }
uint32_t TakeWrittenPages() { return (1u << (kWindowSize / kWindowPageBytes)) - 1; }
void OpenWindowForLoad() {}
void CloseWindowAfterLoad() {}
bool WatchBufferWrites(const uint8_t*, size_t) { return false; }
void StopWatchingBuffer() {}
bool TakeBufferWrites(const uint8_t*, size_t, std::vector<std::pair<size_t, size_t>>*) { return false; }

}  // namespace pc
