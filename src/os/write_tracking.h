// Write tracking: which parts of the display window (and of one picture buffer)
// were written since a flush last looked. The
// system writes through ScreenWindow directly, so where the platform can, the
// window is kept read-only between flushes and the first write to each page is
// caught by the memory protection and noted; a flush then compares and copies
// only those pages, and nothing at all when none was written. Where it cannot,
// every page counts as written and a flush compares the whole window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace os {

constexpr size_t kTrackedWindowBytes = 64 * 1024;  ///< the display window's size
constexpr size_t kWindowPageBytes = 4096;          ///< one bit of TakeWrittenPages

/// Lets the window be tracked: called by a program before it starts, when nothing
/// but its own code writes into ScreenWindow. Off by default, because a tracked
/// window is read-only to the operating system: a read(2), or a large fread, with
/// ScreenWindow as its buffer would fail with EFAULT instead of filling it (a
/// classic way to load a raw picture), and a debugger stops at each caught write.
/// The intro allows it; programs of the library's users compare instead.
void AllowWriteTracking();
/// Starts tracking writes to the window (aligned to 64 KB, kTrackedWindowBytes);
/// false unless AllowWriteTracking() came first, or when this platform,
/// PIM_WRITE_TRACKING=0 or a run under valgrind says no, and then TakeWrittenPages
/// always answers every page.
bool TrackWindowWrites(uint8_t* window);
/// The pages (bit i: bytes from i * kWindowPageBytes) written since the last call,
/// each one tracked again before it is read.
uint32_t TakeWrittenPages();
/// Around the machine's own writes that make the window equal to its bank again
/// (a bank loaded into it): opened, nothing is noted; closed, every page is
/// tracked again and earlier notes are forgotten.
void OpenWindowForLoad();
void CloseWindowAfterLoad();

/// @name A program's own picture buffer
/// A back buffer that a program presents whole with CopyThroughBanks each frame is
/// tracked the same way: a present then compares only the parts written since the
/// last one. Pages that keep being written (an effect running over them) stay
/// writable and are compared while they do, so a busy page costs one fault now and
/// then rather than one per frame. Off unless asked for, for the window's reasons.
/// @{
/// Tracks [buffer, buffer + bytes) (any alignment: the pages it only partly
/// covers are always compared); false where the platform cannot, when
/// PIM_WRITE_TRACKING=0, or when AllowWriteTracking() did not come first. One buffer at
/// a time: a second call moves the tracking.
bool TrackBufferWrites(const uint8_t* buffer, size_t bytes);
/// Ends the tracking, the buffer writable throughout again (before its memory is freed).
void StopTrackingBuffer();
/// For a copy out of [source, source + bytes): false unless that is the tracked
/// buffer; else true with the byte ranges [first, second) of it, from its start,
/// that may have changed since the last call, in order. Pages are tracked again
/// before they are read.
bool TakeBufferWrites(const uint8_t* source, size_t bytes, std::vector<std::pair<size_t, size_t>>* ranges);
/// @}

}  // namespace os
