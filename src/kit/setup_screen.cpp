// The set-up dialogue: questions in lists and typed entries on the 80x25 text
// screen, keys from the BIOS keyboard buffer. Positions below are the screen's
// 1-based rows and columns.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/drivers.h"
#include "kit/kit.h"
#include "kit/setup_screen.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/text_screen.h"

namespace kit {
namespace {

constexpr uint8_t kBackground = 0x17;  // light grey on blue
constexpr uint8_t kHeading = 0x13;     // cyan on blue
constexpr uint8_t kWindow = 0x70;      // black on light grey
constexpr uint8_t kBar = 0x07;         // light grey on black
constexpr uint8_t kShadow = 0x08;      // dark grey on black, over what lies beneath
constexpr uint8_t kEntryBox = 0x30;    // black on cyan
constexpr uint8_t kField = 0x1F;       // white on blue
constexpr uint8_t kCleared = 0x07;

constexpr char kTitle[] = "MIDAS Sound System v0.7.b1 configuration";
constexpr char kHelp[] = "Use arrows to select, Enter to confirm or Esc to cancel";

// The list window's geometry: entries fill rows 7 to 20 (14 rows) inside the frame on rows 6 to
// 21, and each entry's text runs from column 11 for at most 61 columns, to column 71, just inside
// the frame's right side at 72.
constexpr int kListTop = 7, kVisibleRows = 14, kEntryColumn = 11, kEntryWidth = 61;

// CP437 single-line box characters.
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0,
                  kBottomRight = 0xD9;

// Stores the attribute in the high byte and the character in the low byte, e.g. 'A' (0x41) in
// kWindow gives 0x7041; positions off the 80x25 screen are dropped, so boxes and shades may run
// past the edge.
void PutCell(int row, int column, uint8_t ch, uint8_t attribute) {
  if (row < 1 || row > pc::kTextRows || column < 1 || column > pc::kTextColumns) return;
  pc::Text().cells[row - 1][column - 1] = static_cast<uint16_t>(attribute << 8 | ch);
}

// Stops at the text's end or after maxLength characters, whichever comes first; cells past the
// screen edge are dropped by PutCell rather than wrapped.
void Put(int row, int column, const std::string& text, uint8_t attribute, size_t maxLength = 80) {
  for (size_t i = 0; i < text.size() && i < maxLength; ++i)
    PutCell(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
}

void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attribute) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) PutCell(r, c, ch, attribute);
}

// Darkens cells, keeping their characters: the shade a raised box casts.
void Shade(int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      // Checks the bounds itself rather than through PutCell because it reads the cell before
      // writing it.
      if (r < 1 || r > pc::kTextRows || c < 1 || c > pc::kTextColumns) continue;
      uint16_t& cell = pc::Text().cells[r - 1][c - 1];
      // Keeps the low byte (the character) and replaces only the attribute.
      cell = static_cast<uint16_t>(kShadow << 8 | (cell & 0xFF));
    }
}

// A raised box: filled, with a shade two columns wide on its right and one row below.
void RaisedBox(int top, int left, int bottom, int right, uint8_t attribute) {
  Fill(top, left, bottom, right, ' ', attribute);
  // The right shade starts one row down and the bottom one two columns in: for the list box (rows
  // 4-22, columns 7-74) that is columns 75-76 on rows 5-23, and row 23 from column 9 to 74.
  Shade(top + 1, right + 1, bottom + 1, right + 2);
  Shade(bottom + 1, left + 2, bottom + 1, right);
}

// Draws only the edge cells and leaves the inside as it is; the corners go first, and the edges
// fill the cells between them.
void Frame(int top, int left, int bottom, int right, uint8_t attribute) {
  PutCell(top, left, kTopLeft, attribute);
  PutCell(top, right, kTopRight, attribute);
  PutCell(bottom, left, kBottomLeft, attribute);
  PutCell(bottom, right, kBottomRight, attribute);
  for (int c = left + 1; c < right; ++c) {
    PutCell(top, c, kHorizontal, attribute);
    PutCell(bottom, c, kHorizontal, attribute);
  }
  for (int r = top + 1; r < bottom; ++r) {
    PutCell(r, left, kVertical, attribute);
    PutCell(r, right, kVertical, attribute);
  }
}

// Start column that centres text on the 80 columns, e.g. length 10 gives 35, spanning columns 35
// to 44.
int CentredColumn(size_t length) { return 40 - static_cast<int>(length) / 2; }

void DrawBackground() {
  pc::ClearText(kBackground);
  // sizeof counts the terminating zero, hence the minus one; the rule on row 2 spans exactly the
  // title's columns.
  const size_t length = sizeof kTitle - 1;
  Put(1, CentredColumn(length), kTitle, kHeading);
  Fill(2, CentredColumn(length), 2, CentredColumn(length) + static_cast<int>(length) - 1, kHorizontal,
       kHeading);
  Put(24, 13, kHelp, kHeading);
}

enum class KeyKind { kEnter, kEscape, kUp, kDown, kBackspace, kCharacter, kOther };

KeyKind Classify(uint16_t key) {
  // The key word carries the character in its low byte and the scan code in its high byte.
  const uint8_t ch = key & 0xFF, scan = key >> 8;
  // A low byte of 0, or 0xE0 with a scan code, marks a key with no character; 0xE0 with scan code
  // 0 is taken as a typed character instead.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) {  // extended keys: the scan code says which
    if (scan == 0x48) return KeyKind::kUp;
    if (scan == 0x50) return KeyKind::kDown;
    return KeyKind::kOther;
  }
  if (ch == '\r') return KeyKind::kEnter;
  if (ch == 27) return KeyKind::kEscape;
  if (ch == 8) return KeyKind::kBackspace;
  // Control characters other than Enter, Esc and Backspace come out as kOther, which both
  // dialogues ignore.
  if (ch >= 32) return KeyKind::kCharacter;
  return KeyKind::kOther;
}

}  // namespace

namespace setup {

// Redraws the whole window on each key and returns the chosen index into entries, or -1 on Esc;
// start is clamped into the list, which expects at least one entry.
int ListQuestion(const std::string& title, const std::vector<std::string>& entries, int start) {
  const int count = static_cast<int>(entries.size());
  int bar = std::clamp(start, 0, count - 1);
  int top = 0;
  // Keep the starting entry in sight should a list ever outgrow the window.
  if (bar > top + kVisibleRows - 1) top = bar - (kVisibleRows - 1);
  for (;;) {
    RaisedBox(4, 7, 22, 74, kWindow);
    Frame(6, 9, 21, 72, kWindow);
    Put(5, CentredColumn(title.size()), title, kWindow);
    // Draws at most kVisibleRows entries from top; the highlighted one gets kBar across its row,
    // including one column of margin left of the text.
    for (int i = 0; i < kVisibleRows && top + i < count; ++i) {
      const int row = kListTop + i;
      const uint8_t attribute = top + i == bar ? kBar : kWindow;
      Fill(row, kEntryColumn - 1, row, kEntryColumn + kEntryWidth - 1, ' ', attribute);
      Put(row, kEntryColumn, entries[top + i], attribute, kEntryWidth);
    }
    pc::MarkTextChanged();
    switch (Classify(pc::BiosReadKey())) {
      case KeyKind::kEnter: return bar;
      case KeyKind::kEscape: return -1;
      // Up and Down stop at the ends rather than wrapping; the window scrolls only when the bar
      // would leave it, e.g. Down to index 14 with top 0 moves top to 1, showing entries 1 to 14.
      case KeyKind::kUp:
        if (bar > 0) --bar;
        if (bar < top) top = bar;
        break;
      case KeyKind::kDown:
        if (bar < count - 1) ++bar;
        if (bar > top + kVisibleRows - 1) top = bar - (kVisibleRows - 1);
        break;
      default: break;
    }
  }
}

// Returns the typed text on Enter, even when it is empty, or nullopt on Esc; the text starts empty
// on each call and never grows past maxLength characters.
std::optional<std::string> TypedEntry(const std::string& prompt, size_t maxLength) {
  std::string text;
  // The field is one cell wider than maxLength so the cursor has a place after a full entry; for
  // maxLength 5 it is six cells, from column 37 to 42.
  const int fieldColumn = CentredColumn(maxLength + 1);
  pc::TextScreen& screen = pc::Text();
  for (;;) {
    RaisedBox(10, 11, 15, 70, kEntryBox);
    Put(11, CentredColumn(prompt.size()), prompt, kEntryBox);
    Fill(13, fieldColumn, 13, fieldColumn + static_cast<int>(maxLength), ' ', kField);
    Put(13, fieldColumn, text, kField);
    // The cursor fields are 0-based, unlike the 1-based drawing positions, hence the minus ones;
    // the cursor sits just after the last typed character.
    screen.cursorRow = 13 - 1;
    screen.cursorColumn = fieldColumn - 1 + static_cast<int>(text.size());
    screen.cursorVisible = true;
    pc::MarkTextChanged();
    const uint16_t key = pc::BiosReadKey();
    switch (Classify(key)) {
      // The cursor is hidden again on both exits, so the list dialogue does not show it.
      case KeyKind::kEnter: screen.cursorVisible = false; return text;
      case KeyKind::kEscape: screen.cursorVisible = false; return std::nullopt;
      case KeyKind::kBackspace:
        if (!text.empty()) text.pop_back();
        break;
      case KeyKind::kCharacter:
        if (text.size() < maxLength) text.push_back(static_cast<char>(key & 0xFF));
        break;
      default: break;
    }
  }
}

}  // namespace setup

namespace {

using setup::ListQuestion;
using setup::TypedEntry;

// Whole text only: "2A0" reads, "2AZ" or "" does not.
std::optional<int> ReadNumber(const std::string& text, int base) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    int digit;
    if (std::isdigit(u))
      digit = u - '0';
    else if (base == 16 && std::isxdigit(u))
      digit = std::toupper(u) - 'A' + 10;
    else
      return std::nullopt;
    // In base 16, "2A0" gives 2, then 2*16+10 = 42, then 42*16+0 = 672; in base 10 a letter fails,
    // as isxdigit is consulted only for base 16.
    value = value * base + digit;
  }
  return value;
}

// Asks until the text reads as a number within limit; Esc keeps *setting as it is.
void TypedNumber(const std::string& prompt, size_t maxLength, int base, int limit, int32_t* setting) {
  for (;;) {
    std::optional<std::string> text = TypedEntry(prompt, maxLength);
    if (!text) return;
    std::optional<int> value = ReadNumber(*text, base);
    // Text that does not read, or a value above limit, asks again with an empty field; only Esc
    // gets out without a number.
    if (value && *value <= limit) {
      *setting = *value;
      return;
    }
  }
}

// The questions that pick a number from a list, in the order they are asked. A
// question with an "Other" prompt ends its list with "Other", which asks for the
// number to be typed instead.
struct NumberQuestion {
  int flag;  // the driver asks it when its questions have this bit
  const char* title;
  // Gives the list's values for a driver: the port list comes from the driver, the other lists
  // from the fixed tables below.
  std::span<const int> (*values)(const Driver& driver);
  const char* entryFormat;  // printf format of one entry
  const char* otherPrompt;  // null: no "Other" entry
  size_t otherDigits;
  int otherBase, otherLimit;
  int32_t SoundSetup::*setting;
  int DriverValues::*preselect;  // the entry of this value starts selected; null: preselectValue
  int preselectValue;
};

constexpr int kIrqs[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 15};
constexpr int kDmas[] = {0, 1, 3, 5, 6, 7};
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 38000, 44100};

// Asked in this order, each only when the driver's question bits include its flag; only the port
// and rate questions offer Other, limited to 0xFFF over three hex digits and 65535 over five
// decimal digits.
const NumberQuestion kNumberQuestions[] = {
    {kAskPort, "Select Sound Card I/O Port Address",
     [](const Driver& d) { return std::span<const int>(d.ports, static_cast<size_t>(d.portCount)); }, "%03Xh",
     "Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, 16, 0xFFF, &SoundSetup::port,
     &DriverValues::port, 0},
    {kAskIrq, "Select Sound Card IRQ Number", [](const Driver&) { return std::span<const int>(kIrqs); }, "%d",
     nullptr, 0, 0, 0, &SoundSetup::irq, &DriverValues::irq, 0},
    {kAskDma, "Select Sound Card DMA Channel Number",
     [](const Driver&) { return std::span<const int>(kDmas); }, "%d", nullptr, 0, 0, 0, &SoundSetup::dma,
     &DriverValues::dma, 0},
    {kAskRate, "Select mixing rate", [](const Driver&) { return std::span<const int>(kRates); }, "%dHz",
     "Enter Mixing Rate (in DECIMAL)", 5, 10, 65535, &SoundSetup::mixingRate, nullptr, 44100},
};

// Asks one question; false when it was left with Esc.
bool AskNumber(const NumberQuestion& q, const Driver& driver, const DriverValues& own, SoundSetup* s) {
  // The entries follow values one to one, so a choice below values.size() indexes values directly,
  // and the one after them can only be Other.
  const std::span<const int> values = q.values(driver);
  std::vector<std::string> entries;
  for (int value : values) {
    char text[16];
    std::snprintf(text, sizeof text, q.entryFormat, value);
    entries.emplace_back(text);
  }
  if (q.otherPrompt) entries.emplace_back("Other");
  // The entry equal to the driver's own or detected value starts highlighted, e.g. the rate
  // question's 44100 selects index 6 of kRates; a value not in the list starts at the first entry.
  const int preselect = q.preselect ? own.*q.preselect : q.preselectValue;
  const auto at = std::find(values.begin(), values.end(), preselect);
  const int start = at == values.end() ? 0 : static_cast<int>(at - values.begin());
  const int choice = ListQuestion(q.title, entries, start);
  if (choice < 0) return false;
  // Esc in the Other entry leaves the setting unchanged, yet the question still counts as
  // answered.
  if (choice < static_cast<int>(values.size()))
    s->*q.setting = values[static_cast<size_t>(choice)];
  else
    TypedNumber(q.otherPrompt, q.otherDigits, q.otherBase, q.otherLimit, &(s->*q.setting));
  return true;
}

// The output modes the driver has; a single one is taken without asking. False
// when the question was left with Esc.
bool AskMode(const Driver& d, SoundSetup* s) {
  struct Mode {
    int bits;
    const char* text;
  };
  static constexpr Mode kModes[] = {{kMode8Bit | kModeMono, "8-bit mono"},
                                    {kMode8Bit | kModeStereo, "8-bit stereo"},
                                    {kMode16Bit | kModeMono, "16-bit mono"},
                                    {kMode16Bit | kModeStereo, "16-bit stereo"}};
  std::vector<int> offered;
  std::vector<std::string> entries;
  int start = 0;
  for (const Mode& m : kModes)
    if ((m.bits & d.modes) == m.bits) {
      // start ends on the last stereo mode offered, so 16-bit stereo is preselected when the
      // driver has it, else 8-bit stereo, else the first entry.
      if (m.bits & kModeStereo) start = static_cast<int>(offered.size());
      offered.push_back(m.bits);
      entries.emplace_back(m.text);
    }
  // With no modes at all, outputMode keeps its value and the question counts as answered.
  if (offered.size() == 1) {
    s->outputMode = offered[0];
  } else if (!offered.empty()) {
    const int choice = ListQuestion("Select output mode", entries, start);
    if (choice < 0) return false;
    s->outputMode = offered[choice];
  }
  return true;
}

// Writes into Settings() as it goes, so answers given before an Esc stay there while false is
// returned.
bool AskQuestions() {
  SoundSetup& s = Settings();
  DriverValues detected;
  const int detectedDriver = DetectFirst(&detected);

  std::vector<std::string> cards;
  for (int i = 0; i < kCardEntryCount; ++i) cards.emplace_back(CardEntryAt(i).text);
  // Detection runs once, before the card list, to preselect the card it found; a negative index
  // from CardEntryIndex falls back to the first entry.
  const int card = ListQuestion("Select Sound Card", cards,
                                std::max(0, CardEntryIndex(detectedDriver, detected.cardType)));
  if (card < 0) return false;
  const int driver = CardEntryAt(card).driver;
  s.deviceNumber = driver;
  s.cardType = CardEntryAt(card).cardType;
  const Driver& d = DriverInfo(driver);

  // Preset values are the detected ones when the detected driver is chosen; otherwise the chosen
  // driver's own values, replaced by a detection of that driver when it succeeds.
  DriverValues own = detected;
  if (driver != detectedDriver) {
    own = OwnValues(driver);
    DriverValues found;
    if (DetectDriver(driver, &found)) own = found;
  }

  // Each number question runs only if the driver asks it, and the first Esc ends the dialogue.
  for (const NumberQuestion& q : kNumberQuestions)
    if ((d.questions & q.flag) && !AskNumber(q, d, own, &s)) return false;

  return !(d.questions & kAskMode) || AskMode(d, &s);
}

void ExplainNoConsole(const std::string& why) {
  // stdout is flushed first so that anything printed earlier appears ahead of this message on a
  // shared terminal.
  std::fflush(stdout);
  std::fprintf(
      stderr,
      "The sound set-up screen cannot be shown: %s.\n"
      "It is needed once, to write the sound settings to PIM.CFG. Either start the\n"
      "program once in a terminal of at least 80x25 characters, or create PIM.CFG\n"
      "(seven little-endian 32-bit values) in this directory yourself, e.g.\n"
      "for automatic detection:\n"
      "  printf '\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377"
      "\\377\\377\\377\\377\\104\\254\\0\\0\\0\\0\\0\\0' > PIM.CFG\n"
      "or for no sound:\n"
      "  printf '\\5\\0\\0\\0\\1\\0\\0\\0\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377"
      "\\104\\254\\0\\0\\0\\0\\0\\0' > PIM.CFG\n",
      why.c_str());
}

}  // namespace

// True at once when unattended; false when no console opens or a question is left with Esc; true
// once every question asked was answered.
bool Config() {
  if (Unattended()) return true;
  pc::Host& host = pc::CurrentHost();
  std::string why;
  if (!host.OpenTextConsole(&why)) {
    ExplainNoConsole(why.empty() ? "no terminal" : why);
    SetLastError(kDeviceNotAvailable);
    return false;
  }
  bool answered = false;
  try {
    pc::Registers regs;
    // BIOS video service 10h with AH 0 and AL 3 sets the 80x25 colour text mode before the
    // background is drawn.
    regs.ax = 0x0003;
    pc::Interrupt(0x10, regs);
    pc::Text().cursorVisible = false;
    DrawBackground();
    answered = AskQuestions();
  } catch (const std::bad_alloc&) {
    host.CloseTextConsole();
    ErrorExit(kOutOfMemory);
  }
  // Leaves the screen blank in plain colours with the cursor visible at the top left, and marks
  // the change so it is shown before the console closes.
  pc::ClearText(kCleared);
  pc::TextScreen& screen = pc::Text();
  screen.cursorRow = screen.cursorColumn = 0;
  screen.cursorVisible = true;
  pc::MarkTextChanged();
  host.CloseTextConsole();
  return answered;
}

}  // namespace kit
