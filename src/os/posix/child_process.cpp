/*
 * Runs a function in a forked child with standard output and error sent to /dev/null, and passes
 * its 64-bit result back over a pipe; a failed pipe, fork or short read gives 0.
 */
#include "os/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace os {

int64_t RunInChildProcess(int64_t (*work)()) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  // Flushed before the fork so that text still buffered is not written twice, once by each
  // process.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (child == 0) {
    close(fds[0]);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(1);
    int64_t result = work();
    ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == sizeof result ? 0 : 1);
  }
  close(fds[1]);
  int64_t result = 0;
  if (read(fds[0], &result, sizeof result) != sizeof result) result = 0;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

}  // namespace os
