// A piece of work run in a child process of its own, so that this process's state
// (the machine, the kit, the intro's globals) stays fresh: posix/child_process.cpp
// (fork and a pipe); another system's implementation would go beside it.
#pragma once
#include <cstdint>

namespace os {

// Runs `work` in a child process with its standard output and error going nowhere,
// and gives back what it returned; 0 when the child could not run or report.
int64_t RunInChildProcess(int64_t (*work)());

}  // namespace os
