#include "host/terminal/terminal_console.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/console_relay.h"
#include "os/stop_signals.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/text_screen.h"

namespace host {
namespace {

SCREEN* g_screen = nullptr;
// Standard error while curses owns the terminal: what libraries print there (an
// audio library without a sound card, say) would paint over the screen. It is kept
// in a temporary file and shown once the terminal is back.
int g_savedStderr = -1;
std::FILE* g_heldStderr = nullptr;

void HoldStderr() {
  if (g_savedStderr >= 0) return;
  std::fflush(stderr);
  g_heldStderr = std::tmpfile();
  if (!g_heldStderr) return;
  g_savedStderr = dup(STDERR_FILENO);
  if (g_savedStderr < 0 || dup2(fileno(g_heldStderr), STDERR_FILENO) < 0) {
    if (g_savedStderr >= 0) close(g_savedStderr);
    g_savedStderr = -1;
    std::fclose(g_heldStderr);
    g_heldStderr = nullptr;
  }
}

void ReleaseStderr() {
  if (g_savedStderr < 0) return;
  std::fflush(stderr);
  dup2(g_savedStderr, STDERR_FILENO);
  close(g_savedStderr);
  g_savedStderr = -1;
  std::rewind(g_heldStderr);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, g_heldStderr)) > 0;)
    if (write(STDERR_FILENO, buffer, got) < 0) break;
  std::fclose(g_heldStderr);
  g_heldStderr = nullptr;
}
std::atomic<bool> g_cursesActive{false};
bool g_atexitRegistered = false;
bool g_sixteenColours = false;

// For the signal handler, should a second stop signal end the process at once
// while curses owns the terminal: the terminal's modes from before curses, and the
// bytes that take it out of the full-screen mode (attributes off, cursor shown,
// keypad off, the shell's screen back), gathered in ordinary code at Open. The
// handler then needs nothing but write and tcsetattr.
std::atomic<int> g_terminalFd{-1};
struct termios g_shellModes;
char g_leaveBytes[256];
size_t g_leaveLength = 0;

// A terminfo string without its padding marks ("$<5>"), which only curses' own
// output routine understands.
void AppendLeaveBytes(const char* capability) {
  const char* text = tigetstr(capability);
  if (!text || text == reinterpret_cast<const char*>(-1)) return;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    if (g_leaveLength < sizeof g_leaveBytes) g_leaveBytes[g_leaveLength++] = *p;
  }
}

void RestoreTerminalInHandler() {
  const int fd = g_terminalFd.load();
  if (fd < 0) return;
  [[maybe_unused]] ssize_t ignored = write(fd, g_leaveBytes, g_leaveLength);
  tcsetattr(fd, TCSANOW, &g_shellModes);
  if (g_savedStderr >= 0) dup2(g_savedStderr, STDERR_FILENO);
}

// Ordinary code only: curses must not be called from a signal handler. A stop
// signal asks the program to quit (as Esc does); it closes the console on its way
// out, or the exit handler below does.
void RestoreTerminal() {
  os::SetLastMomentRestore(nullptr);
  if (g_cursesActive.exchange(false)) {
    curs_set(1);
    endwin();
  }
  g_terminalFd = -1;
  ReleaseStderr();
}

void OnExit() { RestoreTerminal(); }

// CGA colour numbers (blue = 1, red = 4) to curses' (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 1 + background * 16 + foreground; with only eight colours bright
// foregrounds are drawn bold in the dark colour's pair.
void InitPairs() {
  if (!has_colors()) return;
  start_color();
  g_sixteenColours = COLORS >= 16 && COLOR_PAIRS >= 129;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      if (!g_sixteenColours && fg >= 8) continue;
      const short colour = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
      init_pair(static_cast<short>(1 + bg * 16 + fg), colour, kCursesColour[bg]);
    }
}

chtype AttributeFor(uint8_t attribute) {
  if (!has_colors()) return (attribute & 0x70) ? A_REVERSE : A_NORMAL;
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;  // bit 7 (blink) is not shown
  if (g_sixteenColours) return COLOR_PAIR(1 + bg * 16 + fg);
  return COLOR_PAIR(1 + bg * 16 + (fg & 7)) | (fg >= 8 ? A_BOLD : A_NORMAL);
}

// Code page 437 to what the terminal can show: lines, corners and shades through
// the terminal's line drawing set, ASCII as it is, the rest approximated.
chtype CharacterFor(uint8_t c) {
  if (c >= 32 && c < 127) return c;
  // clang-format off
  switch (c) {
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: return ACS_BOARD;
    case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0xF9: case 0xFA: case 0x07: return ACS_BULLET;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    case 0: return ' ';
    default: break;
  }
  // clang-format on
  // Accented letters of the code page, without their accents.
  static const char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUc$Y$faiounN";
  if (c >= 0x80 && c < 0x80 + sizeof kLatin - 1) return static_cast<unsigned char>(kLatin[c - 0x80]);
  if (c == 0xE1) return 'B';
  return '?';
}

}  // namespace

TerminalConsole::~TerminalConsole() { Close(); }

bool TerminalConsole::Open(std::string* error) {
  if (open_) return true;
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  // Standard output may be relayed through a pipe; curses talks to the terminal itself.
  if (!isatty(STDIN_FILENO) || !isatty(os::RealStdoutFd()))
    return fail("standard input and output are not a terminal");
  const char* term = std::getenv("TERM");
  if (!term || !*term) return fail("TERM is not set");
  // Ctrl+C from outside (kill -INT), SIGTERM and a closed terminal (SIGHUP) end the
  // set-up as Esc does, through the program's stop path: its handler only marks the
  // request, and the terminal is put back by the code that leaves.
  os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
  const int fd = os::RealStdoutFd();
  const bool haveModes = tcgetattr(fd, &g_shellModes) == 0;
  // newterm, unlike initscr, reports an unknown terminal instead of ending the process.
  g_screen = newterm(nullptr, os::RealStdoutStream(), stdin);
  if (!g_screen) return fail(std::string("the terminal type \"") + term + "\" is unknown");
  g_cursesActive = true;
  HoldStderr();
  if (!g_atexitRegistered) {
    std::atexit(OnExit);
    g_atexitRegistered = true;
  }
  g_leaveLength = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendLeaveBytes(capability);
  if (haveModes) {
    g_terminalFd = fd;
    os::SetLastMomentRestore(RestoreTerminalInHandler);
  }
  int rows, columns;
  getmaxyx(stdscr, rows, columns);
  if (rows < pc::kTextRows || columns < pc::kTextColumns) {
    Close();
    return fail("the terminal has " + std::to_string(columns) + "x" + std::to_string(rows) +
                " characters, at least 80x25 are needed");
  }
  set_escdelay(25);  // Esc alone must not wait a second for a sequence
  raw();             // Ctrl+C arrives as a key (it means Esc here), not as a signal
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  InitPairs();
  open_ = true;
  drawn_ = false;
  clear();
  Present();
  return true;
}

void TerminalConsole::Close() {
  if (!open_ && !g_screen) return;
  RestoreTerminal();
  if (g_screen) {
    delscreen(g_screen);
    g_screen = nullptr;
  }
  std::fflush(stdout);
  std::fflush(os::RealStdoutStream());
  open_ = false;
}

void TerminalConsole::Present() {
  if (!open_) return;
  const uint32_t changes = pc::TextChanges();
  if (drawn_ && changes == lastChanges_) return;
  drawn_ = true;
  lastChanges_ = changes;
  const pc::TextScreen& text = pc::Text();
  for (int r = 0; r < pc::kTextRows; ++r)
    for (int c = 0; c < pc::kTextColumns; ++c) {
      const uint16_t cell = text.cells[r][c];
      mvaddch(r, c, CharacterFor(cell & 0xFF) | AttributeFor(static_cast<uint8_t>(cell >> 8)));
    }
  if (text.cursorVisible) {
    curs_set(1);
    move(text.cursorRow, text.cursorColumn);
  } else {
    curs_set(0);
  }
  refresh();
}

uint16_t TerminalConsole::BiosKeyFor(int key) {
  switch (key) {
    case '\n':
    case '\r':
    case KEY_ENTER: return pc::kBiosEnter;
    case 27:
    case 3: return pc::kBiosEscape;  // Ctrl+C leaves as Esc does
    case 127:
    case 8:
    case KEY_BACKSPACE: return pc::kBiosBackspace;
    case KEY_UP: return pc::kBiosUp;
    case KEY_DOWN: return pc::kBiosDown;
    case KEY_LEFT: return 0x4B00;
    case KEY_RIGHT: return 0x4D00;
    case KEY_HOME: return 0x4700;
    case KEY_END: return 0x4F00;
    case KEY_PPAGE: return 0x4900;
    case KEY_NPAGE: return 0x5100;
    case '\t': return 0x0F09;
    default: break;
  }
  if (key >= 32 && key <= 255) return static_cast<uint16_t>(key);
  return 0;
}

void TerminalConsole::Pump() {
  if (!open_) return;
  for (int key; (key = getch()) != ERR;) {
    if (key == KEY_RESIZE) {
      drawn_ = false;  // draw everything again
      continue;
    }
    if (uint16_t word = BiosKeyFor(key)) pc::BiosPushKey(word);
  }
}

std::unique_ptr<TextConsole> MakeTerminalConsole() { return std::make_unique<TerminalConsole>(); }

}  // namespace host
