// Which parts of the display window were written since a flush last looked. The
// system writes through ScreenWindow directly, so where the platform can, the
// window is kept read-only between flushes and the first write to each page is
// caught by the memory protection and noted; a flush then compares and copies
// only those pages, and nothing at all when none was written. Where it cannot,
// every page counts as written and a flush compares the whole window.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr size_t kWindowPageBytes = 4096;  ///< one bit of TakeWrittenPages

/// Lets the window be watched: called by a program before it starts, when nothing
/// but its own code writes into ScreenWindow. Off by default, because a watched
/// window is read-only to the operating system: a read(2), or a large fread, with
/// ScreenWindow as its buffer would fail with EFAULT instead of filling it (a
/// classic way to load a raw picture), and a debugger stops at each caught write.
/// The intro allows it; programs of the library's users compare instead.
void AllowWindowWatch();
/// Starts watching writes to the window (aligned to 64 KB, kWindowSize bytes);
/// false unless AllowWindowWatch() came first, or when this platform or
/// PIM_WATCH_WINDOW=0 says no, and then TakeWrittenPages always answers every page.
bool WatchWindowWrites(uint8_t* window);
/// The pages (bit i: bytes from i * kWindowPageBytes) written since the last call,
/// each one watched again before it is read.
uint32_t TakeWrittenPages();
/// Around the machine's own writes that make the window equal to its bank again
/// (a bank loaded into it): opened, nothing is noted; closed, every page is
/// watched again and earlier notes are forgotten.
void OpenWindowForLoad();
void CloseWindowAfterLoad();

}  // namespace pc
