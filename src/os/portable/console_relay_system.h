// What the console relay (portable/console_relay.cpp: the reader threads, the text
// kept for the text screen, the first write error) asks of each system: its pipes,
// descriptors and console. Each system's console_relay_system.cpp provides these,
// with os::StdoutIsTerminal, os::LocaleIsUtf8 and os::Cp437ForTerminal
// (console_relay.h).
#pragma once
#include <cstddef>
#include <cstdio>

#include "os/console_relay.h"

namespace os::relay {

// The descriptors of the C library's standard output and error.
int StdoutFd();
int StderrFd();

// What comes before the pipe goes in: flushes the C and C++ streams and readies the
// console for `options`. False when the relay is not needed (nothing is diverted).
bool ReadyConsole(const RelayOptions& options);
// Puts back what ReadyConsole changed on the console; runs first in every
// FinishStdoutRelay, also when nothing was diverted.
void RestoreConsole();

// Puts a new pipe's write end on descriptor fd: *realFd gets a copy of what fd was,
// *readFd the pipe's read end. False, with nothing changed, when it cannot.
bool Divert(int fd, int* realFd, int* readFd);
// Puts realFd back on descriptor fd (closing the pipe's write end there).
void PutBack(int realFd, int fd);
void Close(int fd);

// Up to `size` bytes from fd: their count, 0 at the end, negative on an error.
long Read(int fd, char* buffer, size_t size);
// Writes some of the bytes to fd: how many, or negative with errno set.
long Write(int fd, const char* data, size_t count);

// Lines written to standard output reach the pipe as they are finished.
void LineBufferStdout();

// A stream of its own on a copy of fd, for terminal libraries; null when it cannot.
std::FILE* StreamOn(int fd);

}  // namespace os::relay
