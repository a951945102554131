// Writes to the window caught by page protection: read-only between flushes, a
// write faults once per page, the handler makes that page writable and notes it.
// A fault anywhere else goes on to whatever handled SIGSEGV before (a sanitizer's
// report, or the default core dump).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "pc/display.h"
#include "pc/window_watch.h"

namespace pc {
namespace {

constexpr uint32_t kAllPages = (1u << (kWindowSize / kWindowPageBytes)) - 1;

uint8_t* g_window = nullptr;
size_t g_systemPage = 0;
std::atomic<uint32_t> g_written{kAllPages};
struct sigaction g_previous;
std::atomic<bool> g_allowed{false};

void Protect(size_t offset, size_t bytes, int protection) { mprotect(g_window + offset, bytes, protection); }

void OnFault(int signal, siginfo_t* info, void* context) {
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (g_window && at >= g_window && at < g_window + kWindowSize) {
    const size_t page = static_cast<size_t>(at - g_window) / g_systemPage * g_systemPage;
    if (mprotect(g_window + page, g_systemPage, PROT_READ | PROT_WRITE) == 0) {
      const size_t first = page / kWindowPageBytes, count = g_systemPage / kWindowPageBytes;
      g_written.fetch_or(((1u << count) - 1) << first);
      return;  // the write is made again, now allowed
    }
  }
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL &&
      g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    return;
  }
  // The default action, when the faulting instruction runs again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGSEGV, &fallback, nullptr);
}

}  // namespace

void AllowWindowWatch() { g_allowed = true; }

bool WatchWindowWrites(uint8_t* window) {
  if (g_window) return g_window == window;
  if (!g_allowed) return false;
  // A debugger stops at every caught write; PIM_WATCH_WINDOW=0 compares instead.
  const char* setting = std::getenv("PIM_WATCH_WINDOW");
  if (setting && std::strcmp(setting, "0") == 0) return false;
  const long page = sysconf(_SC_PAGESIZE);
  if (page < long(kWindowPageBytes) || page > long(kWindowSize) || kWindowSize % size_t(page) != 0 ||
      reinterpret_cast<uintptr_t>(window) % size_t(page) != 0)
    return false;
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &g_previous) != 0) return false;
  g_systemPage = size_t(page);
  g_window = window;
  g_written = kAllPages;  // what came before the watch is unknown
  return true;
}

uint32_t TakeWrittenPages() {
  if (!g_window) return kAllPages;
  const uint32_t pages = g_written.exchange(0);
  // Read-only again before the pages are read: a write from now on is noted for
  // the next flush, one before is in what this flush copies.
  constexpr int kPages = kWindowSize / kWindowPageBytes;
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
  if (g_window) Protect(0, kWindowSize, PROT_READ | PROT_WRITE);
}

void CloseWindowAfterLoad() {
  if (!g_window) return;
  Protect(0, kWindowSize, PROT_READ);
  g_written = 0;
}

}  // namespace pc
