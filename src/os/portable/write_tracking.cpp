// No page protection to catch writes with (the page, Windows): every flush compares
// the whole window with its bank, every present the whole back buffer.
#include "os/write_tracking.h"

namespace os {

void AllowWriteTracking() {}
bool TrackWindowWrites(uint8_t*) { return false; }
uint32_t TakeWrittenPages() { return (1u << (kTrackedWindowBytes / kWindowPageBytes)) - 1; }
void OpenWindowForLoad() {}
void CloseWindowAfterLoad() {}
bool TrackBufferWrites(const uint8_t*, size_t) { return false; }
void StopTrackingBuffer() {}
bool TakeBufferWrites(const uint8_t*, size_t, std::vector<std::pair<size_t, size_t>>*) { return false; }

}  // namespace os
