// Standard output as the PC's console showed it. The program writes code page 437
// bytes; when standard output is a terminal they are turned into the terminal's
// character set, and when the text screen is drawn in a window they are also
// written onto it. A pipe or a file receives exactly the bytes written.
//
// While relaying, file descriptor 1 is a pipe read by a thread of ours, which
// passes every byte on to the real standard output at once.
#pragma once
#include <cstdio>
#include <string>

namespace os {

struct RelayOptions {
  bool terminalCharset = false;  // convert for the terminal on the real standard output
  // Keep the bytes for TakeRelayedText; standard error is relayed (unchanged) and
  // kept too, as DOS showed both on the screen.
  bool forTextScreen = false;
};

// Does nothing when neither option is set or when the relay already runs.
void StartStdoutRelay(RelayOptions options);
// Flushes the C and C++ streams, passes on what is still in the pipe and puts the
// real standard output back on descriptor 1. Safe to call more than once.
void FinishStdoutRelay();
// Descriptor 1 is the relay's pipe (from StartStdoutRelay to FinishStdoutRelay).
bool StdoutRelayed();
// The error number of the first write to the real standard output that failed (a
// full disk), 0 when none has; complete once FinishStdoutRelay has run.
int StdoutRelayError();

// The descriptor of the real standard output (1 when nothing is relayed), and a
// stream on it for terminal libraries.
int RealStdoutFd();
std::FILE* RealStdoutStream();

// The bytes written since the last call (only with forTextScreen).
std::string TakeRelayedText();
// While a dialogue owns the text screen, what libraries print on standard error
// must not land on it (it still reaches the real standard error).
void ShowErrorsOnScreen(bool show);

// Standard output is a terminal (a console window on Windows).
bool StdoutIsTerminal();

// The terminal's character set from the locale is UTF-8 (on Windows: the console's
// output code page).
bool LocaleIsUtf8();
// Code page 437 bytes in the locale's character set (UTF-8, or through iconv with
// transliteration; what cannot be shown becomes '?'). Unchanged on Windows, where
// StartStdoutRelay switches the console to code page 437.
std::string Cp437ForTerminal(const char* bytes, size_t count);

}  // namespace os
