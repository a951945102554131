// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) stop a program the
// orderly way, as Esc does; a second one while it is still stopping ends it at once.
#pragma once

namespace host {

// Installs the handlers and starts the thread that passes the request on. Call
// once, early; calling again does nothing.
void CatchStopSignals();

}  // namespace host
