// Writes to the window, and to a program's back buffer, caught by page protection:
// read-only between flushes, a write faults once per page, the handler makes that
// page writable and notes it. A fault anywhere else goes on to whatever handled
// SIGSEGV before (a sanitizer's report, or the default core dump).
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "os/write_tracking.h"

// Valgrind runs the program on its own CPU and memory checks: a write it sees to a
// read-only page is an error before the handler can make it writable.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define PIM_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define PIM_UNDER_VALGRIND() false
#endif

namespace os {
namespace {

constexpr uint32_t kAllPages = (1u << (kTrackedWindowBytes / kWindowPageBytes)) - 1;

uint8_t* g_window = nullptr;
size_t g_systemPage = 0;
std::atomic<uint32_t> g_written{kAllPages};
struct sigaction g_previous;
std::atomic<bool> g_allowed{false};

void Protect(size_t offset, size_t bytes, int protection) { mprotect(g_window + offset, bytes, protection); }

// The back buffer: its whole pages [first, first + pages * g_systemPage), with a
// bit per page set by the fault handler, and per page the flushes it stays
// writable for after its last caught write (0: read-only).
struct Buffer {
  const uint8_t* start = nullptr;  // what the program presents
  size_t bytes = 0;
  uint8_t* first = nullptr;  // its first whole page
  size_t pages = 0;
  std::unique_ptr<std::atomic<uint64_t>[]> written;
  std::unique_ptr<uint8_t[]> writable;
};
Buffer g_buffer;
// The handler's view of it, set only while no page of it is read-only.
std::atomic<uint8_t*> g_bufferFirst{nullptr};
std::atomic<size_t> g_bufferPages{0};

// A page written in one frame is likely written in the next (an effect running
// over it): it stays writable, and compared, for this many flushes after its last
// caught write, so that it faults once in a while rather than every frame.
constexpr uint8_t kWritableFlushes = 16;

void ProtectBufferPages(size_t page, size_t count, int protection) {
  if (count) mprotect(g_buffer.first + page * g_systemPage, count * g_systemPage, protection);
}

bool CatchBufferWrite(const uint8_t* at) {
  uint8_t* first = g_bufferFirst.load();
  if (!first || at < first) return false;
  const size_t page = static_cast<size_t>(at - first) / g_systemPage;
  if (page >= g_bufferPages.load()) return false;
  if (mprotect(first + page * g_systemPage, g_systemPage, PROT_READ | PROT_WRITE) != 0) return false;
  g_buffer.written[page / 64].fetch_or(uint64_t{1} << (page % 64));
  return true;
}

void OnFault(int signal, siginfo_t* info, void* context) {
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (g_window && at >= g_window && at < g_window + kTrackedWindowBytes) {
    const size_t page = static_cast<size_t>(at - g_window) / g_systemPage * g_systemPage;
    if (mprotect(g_window + page, g_systemPage, PROT_READ | PROT_WRITE) == 0) {
      const size_t first = page / kWindowPageBytes, count = g_systemPage / kWindowPageBytes;
      g_written.fetch_or(((1u << count) - 1) << first);
      return;  // the write is made again, now allowed
    }
  }
  if (CatchBufferWrite(at)) return;
  // Not ours: the earlier handler runs as it would have been run, with its own mask
  // (the kernel puts ours back when this returns).
  const bool withInfo = (g_previous.sa_flags & SA_SIGINFO) != 0;
  if (withInfo ? g_previous.sa_sigaction != nullptr
               : g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    sigset_t mask = g_previous.sa_mask;
    if (!(g_previous.sa_flags & SA_NODEFER)) sigaddset(&mask, SIGSEGV);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    const struct sigaction previous = g_previous;
    if (previous.sa_flags & SA_RESETHAND) {  // a one-shot handler: the default from now on
      g_previous = {};
      g_previous.sa_handler = SIG_DFL;
    }
    if (withInfo)
      previous.sa_sigaction(signal, info, context);
    else
      previous.sa_handler(signal);
    return;
  }
  // The default action (also where SIGSEGV was ignored: the kernel does not let a
  // fault be ignored), when the faulting instruction runs again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGSEGV, &fallback, nullptr);
}

// A fault is delivered to the thread that made it, and a blocked one kills the
// process at once, handler or not: the threads that write (the program's, and
// those it starts after this) must not block SIGSEGV. A mask inherited across exec
// may; unblocking it changes nothing for a real fault, which kills either way.
bool LetFaultsThrough() {
  sigset_t segv;
  sigemptyset(&segv);
  sigaddset(&segv, SIGSEGV);
  return pthread_sigmask(SIG_UNBLOCK, &segv, nullptr) == 0;
}

// The handler, installed once for the window and the buffer both; false when the
// tracking is not allowed, turned off or impossible here.
bool InstallHandler() {
  static bool installed = false;
  if (installed) return LetFaultsThrough();
  if (!g_allowed) return false;
  // A debugger stops at every caught write; PIM_WRITE_TRACKING=0 compares instead
  // (PIM_WATCH_WINDOW=0, its earlier name, is still heard: scripts set it).
  for (const char* name : {"PIM_WRITE_TRACKING", "PIM_WATCH_WINDOW"}) {
    const char* setting = std::getenv(name);
    if (setting && std::strcmp(setting, "0") == 0) return false;
  }
  if (PIM_UNDER_VALGRIND() || !LetFaultsThrough()) return false;
  const long page = sysconf(_SC_PAGESIZE);
  if (page < long(kWindowPageBytes) || page > long(kTrackedWindowBytes) ||
      kTrackedWindowBytes % size_t(page) != 0)
    return false;
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  // On the alternate signal stack where the thread has one: a stack overflow's
  // fault then still reaches the handler that set that stack up.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &g_previous) != 0) return false;
  g_systemPage = size_t(page);
  installed = true;
  return true;
}

}  // namespace

void AllowWriteTracking() {
  g_allowed = true;
  LetFaultsThrough();  // before the program starts its threads: they inherit it
}

bool TrackWindowWrites(uint8_t* window) {
  if (g_window) return g_window == window;
  if (!InstallHandler() || reinterpret_cast<uintptr_t>(window) % g_systemPage != 0) return false;
  g_window = window;
  g_written = kAllPages;  // what came before the tracking is unknown
  return true;
}

uint32_t TakeWrittenPages() {
  if (!g_window) return kAllPages;
  const uint32_t pages = g_written.exchange(0);
  // Read-only again before the pages are read: a write from now on is noted for
  // the next flush, one before is in what this flush copies.
  constexpr int kPages = kTrackedWindowBytes / kWindowPageBytes;
  for (int i = 0; i < kPages;) {
    if (!(pages >> i & 1)) {
      ++i;
      continue;
    }
    int end = i;
    while (end < kPages && (pages >> end & 1)) ++end;
    Protect(i * kWindowPageBytes, (end - i) * kWindowPageBytes, PROT_READ);
    i = end;
  }
  return pages;
}

void OpenWindowForLoad() {
  if (g_window) Protect(0, kTrackedWindowBytes, PROT_READ | PROT_WRITE);
}

void CloseWindowAfterLoad() {
  if (!g_window) return;
  Protect(0, kTrackedWindowBytes, PROT_READ);
  g_written = 0;
}

bool TrackBufferWrites(const uint8_t* buffer, size_t bytes) {
  StopTrackingBuffer();
  if (!buffer || !InstallHandler()) return false;
  const auto begin = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t first = (begin + g_systemPage - 1) / g_systemPage * g_systemPage;
  const uintptr_t end = (begin + bytes) / g_systemPage * g_systemPage;
  Buffer& b = g_buffer;
  b.start = buffer;
  b.bytes = bytes;
  b.first = reinterpret_cast<uint8_t*>(first);
  b.pages = end > first ? (end - first) / g_systemPage : 0;
  const size_t words = (b.pages + 63) / 64;
  b.written = std::make_unique<std::atomic<uint64_t>[]>(words);
  // What came before the tracking is unknown: every page counts as written once.
  for (size_t i = 0; i < b.pages; ++i) b.written[i / 64].fetch_or(uint64_t{1} << (i % 64));
  b.writable = std::make_unique<uint8_t[]>(b.pages);
  g_bufferFirst = b.first;
  g_bufferPages = b.pages;
  ProtectBufferPages(0, b.pages, PROT_READ);
  return true;
}

void StopTrackingBuffer() {
  if (!g_buffer.start) return;
  ProtectBufferPages(0, g_buffer.pages, PROT_READ | PROT_WRITE);
  g_bufferFirst = nullptr;
  g_bufferPages = 0;
  g_buffer = Buffer{};
}

bool TakeBufferWrites(const uint8_t* source, size_t bytes, std::vector<std::pair<size_t, size_t>>* ranges) {
  Buffer& b = g_buffer;
  if (!b.start || source != b.start || bytes != b.bytes) return false;
  ranges->clear();
  auto add = [ranges](size_t from, size_t to) {
    if (from >= to) return;
    if (!ranges->empty() && ranges->back().second == from)
      ranges->back().second = to;
    else
      ranges->emplace_back(from, to);
  };
  const size_t head = static_cast<size_t>(b.first - b.start);
  if (b.pages == 0) {
    add(0, bytes);  // not one whole page: always compared
    return true;
  }
  add(0, head);  // the pages the buffer shares with other memory are never tracked
  size_t protectFrom = 0, protectCount = 0;
  for (size_t word = 0; word * 64 < b.pages; ++word) {
    const uint64_t written = b.written[word].exchange(0);
    for (size_t page = word * 64; page < std::min(b.pages, word * 64 + 64); ++page) {
      if (written >> (page % 64) & 1) {
        b.writable[page] = kWritableFlushes;
      } else if (b.writable[page] == 0) {
        continue;  // read-only since it was last compared
      } else if (--b.writable[page] == 0) {
        // Quiet for long enough: read-only again before this last comparison.
        if (protectCount && protectFrom + protectCount == page) {
          ++protectCount;
        } else {
          ProtectBufferPages(protectFrom, protectCount, PROT_READ);
          protectFrom = page;
          protectCount = 1;
        }
      }
      add(head + page * g_systemPage, head + (page + 1) * g_systemPage);
    }
  }
  ProtectBufferPages(protectFrom, protectCount, PROT_READ);
  add(head + b.pages * g_systemPage, bytes);
  return true;
}

}  // namespace os
