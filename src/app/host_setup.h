// Sets up the host for a program: picks it, installs it into the virtual PC, and
// makes sure it is taken down (window closed, terminal restored) on every exit path.
#pragma once

namespace app {

// On failure prints the reason on standard error and ends the process with code 3.
void StartHost(const char* programName);

}  // namespace app
