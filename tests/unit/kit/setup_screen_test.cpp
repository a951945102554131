/*
 * Drives the sound set-up dialogue with scripted BIOS keys and checks both the settings it stores
 * and what it draws on the text screen. Each test fills the fake host's key script, calls
 * kit::Config or one of the dialogue's question helpers directly, and then reads cells of
 * pc::Text() to compare characters and attributes. Run also demands that every scripted key is
 * used up, so a dialogue that asks fewer questions than the script answers fails. The helpers take
 * one-based rows and columns, the positions written in the expectations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kit/kit.h"
#include "kit/setup_screen.h"
#include "pc/machine.h"
#include "pc/text_screen.h"
#include "unit/kit/kit_test_support.h"

namespace {

using kit::SoundSetup;

// Short names keep each case of the table below on one line: E confirms, X cancels, U and D move
// the bar, B deletes the last typed character.
constexpr uint16_t E = pc::kBiosEnter, X = pc::kBiosEscape, U = pc::kBiosUp, D = pc::kBiosDown,
                   B = pc::kBiosBackspace;

// Keys in order; strings are typed character by character.
struct Script {
  std::vector<uint16_t> keys;
  // Each character of a string becomes its own key, so "2A0" gives three keys; the cast through
  // uint8_t keeps bytes above 127 from turning into large codes by sign extension.
  Script(std::initializer_list<std::variant<uint16_t, const char*>> items) {
    for (const auto& item : items) {
      if (std::holds_alternative<uint16_t>(item))
        keys.push_back(std::get<uint16_t>(item));
      else
        for (const char* c = std::get<const char*>(item); *c; ++c) keys.push_back(static_cast<uint8_t>(*c));
    }
  }
};

class SetupScreen : public kit_test::KitTest {
 protected:
  // Leftover keys in either the script or the BIOS buffer mean the dialogue ended before reading
  // every answer.
  bool Run(const Script& script) {
    host_.script.assign(script.keys.begin(), script.keys.end());
    bool result = kit::Config();
    EXPECT_TRUE(host_.script.empty() && !pc::BiosKeyAvailable())
        << "keys left over: the dialogue asked fewer questions";
    return result;
  }
  // Shifts the one-based position to the zero-based cells array; a cell holds the character in its
  // low byte and the attribute in its high byte, which Row and Attr split.
  static uint16_t Cell(int row, int column) { return pc::Text().cells[row - 1][column - 1]; }
  static std::string Row(int row, int column, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(Cell(row, column + i) & 0xFF);
    return s;
  }
  static uint8_t Attr(int row, int column) { return Cell(row, column) >> 8; }
};

// One dialogue run: whether the host has an audio output, the keys typed, and the settings
// expected afterwards.
struct DialogueCase {
  const char* name;
  bool audio;
  Script keys;
  SoundSetup stored;
};

// Without audio the card list opens on No Sound, so one Enter stores device 5; with audio it opens
// on device 4, and six Enters accept the default of every question that card asks.
TEST_F(SetupScreen, AnswersAreStoredInTheSettings) {
  // clang-format off
  const DialogueCase cases[] = {
      {"no sound (bar starts there without audio)", false, {E}, {5, 1, -1, -1, -1, 44100, 0}},
      {"sound blaster 16, everything at the bar", true, {E, E, E, E, E, E}, {4, 5, 544, 5, 1, 44100, 10}},
      {"GF1: port and output mode only", false, {U, U, U, U, U, U, U, U, U, U, U, U, E, E, E},
       {0, 1, 0x220, -1, -1, 44100, 10}},
      {"GF1 offers two modes: 16-bit mono is the first", false,
       {U, U, U, U, U, U, U, U, U, U, U, U, E, E, U, U, U, E}, {0, 1, 0x220, -1, -1, 44100, 9}},
      {"pro audio spectrum: bars on its own values", false, {U, U, U, U, U, U, U, U, U, E, E, E, E, E, E},
       {2, 1, 0x388, 15, 5, 44100, 10}},
      {"other port 2A0", true, {E, D, D, D, D, D, E, "2A0", E, E, E, E, E}, {4, 5, 672, 5, 1, 44100, 10}},
      {"XYZ asks again, lower case reads", true, {E, D, D, D, D, D, E, "XYZ", E, "2a0", E, E, E, E, E},
       {4, 5, 672, 5, 1, 44100, 10}},
      {"empty text asks again, backspace edits", true, {E, D, D, D, D, D, E, E, "2A9", B, "0", E, E, E, E, E},
       {4, 5, 672, 5, 1, 44100, 10}},
      {"at most three characters", true, {E, D, D, D, D, D, E, "3888", E, E, E, E, E},
       {4, 5, 0x388, 5, 1, 44100, 10}},
      {"Esc in the typed port keeps it and goes on", true, {E, D, D, D, D, D, E, "2", X, E, E, E, E},
       {4, 5, -1, 5, 1, 44100, 10}},
      {"other rate: 70000 asks again, 48000 stored", true, {E, E, E, E, D, E, "70000", E, "48000", E, E},
       {4, 5, 544, 5, 1, 48000, 10}},
      {"other rate 65535 is the largest", true, {E, E, E, E, D, E, "65535", E, E}, {4, 5, 544, 5, 1, 65535, 10}},
      {"first rate, first IRQ, last DMA, 8-bit mono", true,
       {E, U, E, U, U, U, E, D, D, D, D, D, D, E, U, U, U, U, U, U, U, E, U, U, U, E},
       {4, 5, 0x210, 2, 7, 8000, 5}},
      {"sound blaster 1.0 without audio: own values", false, {U, U, U, U, U, E, E, E, E, E, E},
       {4, 1, 0x220, 5, 1, 44100, 10}},
  };
  // clang-format on
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Called before every case so each dialogue starts from the kit's starting state.
    kit::Startup();
    host_.audio = c.audio;
    EXPECT_TRUE(Run(c.keys));
    EXPECT_EQ(kit::Settings(), c.stored);
  }
}

TEST_F(SetupScreen, EscInAListEndsWithZeroKeepingEarlierAnswers) {
  // Esc on the first list: Config returns false, nothing is stored, and LastError stays 0, so a
  // cancel is not reported as an error.
  EXPECT_FALSE(Run({X}));
  EXPECT_EQ(kit::Settings(), SoundSetup{});
  EXPECT_EQ(kit::LastError(), 0);

  host_.audio = true;
  EXPECT_FALSE(Run({E, E, X}));  // card and port answered, Esc at the IRQ
  EXPECT_EQ(kit::Settings(), (SoundSetup{4, 5, 0x220, -1, -1, 44100, 0}));
  EXPECT_EQ(kit::LastError(), 0);
  // One open and one close per Config call, so a cancelled dialogue still closes the console it
  // opened.
  EXPECT_EQ(host_.consoleOpens, 2);
  EXPECT_EQ(host_.consoleCloses, 2);
}

TEST_F(SetupScreen, FirstScreen) {
  pc::TextScreen seen{};
  bool captured = false;
  // With no key waiting the dialogue goes to Idle: the first screen is complete.
  struct Capturing : kit_test::FakeHost {
    std::function<void()> onWait;
    // Runs while the dialogue waits; it reacts only inside the console with no key queued, which
    // is when the first screen is fully drawn.
    void Pump() override {
      if (inConsole && !pc::BiosKeyAvailable()) onWait();
    }
  } host;
  // Only the first snapshot is kept; answering with Esc ends Config after one screen, so the
  // screen it leaves behind can be checked too.
  host.onWait = [&] {
    if (!captured) seen = pc::Text();
    captured = true;
    pc::BiosPushKey(pc::kBiosEscape);
  };
  pc::InstallHost(&host);
  EXPECT_FALSE(kit::Config());
  ASSERT_TRUE(captured);
  pc::TextScreen after = pc::Text();
  // Copies the snapshot into the live screen, because the Cell, Row and Attr helpers read
  // pc::Text().
  pc::Text() = seen;

  EXPECT_FALSE(seen.cursorVisible);
  // The 40-character title from column 20 ends at column 59; the cells on either side carry
  // another attribute.
  EXPECT_EQ(Row(1, 20, 40), "MIDAS Sound System v0.7.b1 configuration");
  EXPECT_EQ(Attr(1, 20), 0x13);
  EXPECT_EQ(Attr(1, 59), 0x13);
  EXPECT_EQ(Cell(1, 19), 0x1720);
  EXPECT_EQ(Cell(2, 20), 0x13C4);
  EXPECT_EQ(Cell(2, 59), 0x13C4);
  EXPECT_EQ(Cell(2, 60), 0x1720);
  EXPECT_EQ(Row(24, 13, 55), "Use arrows to select, Enter to confirm or Esc to cancel");
  EXPECT_EQ(Attr(24, 13), 0x13);
  EXPECT_EQ(Cell(3, 1), 0x1720);
  // Window, its shade, the box.
  EXPECT_EQ(Cell(4, 7), 0x7020);
  EXPECT_EQ(Cell(22, 74), 0x7020);
  // The shade sits one row below and two columns right of the window: column 75 from row 5, row 23
  // from column 9, while row 4 at column 75 is still background.
  EXPECT_EQ(Attr(5, 75), 0x08);
  EXPECT_EQ(Attr(23, 9), 0x08);
  EXPECT_EQ(Attr(4, 75), 0x17);
  EXPECT_EQ(Cell(6, 9), 0x70DA);
  EXPECT_EQ(Cell(6, 72), 0x70BF);
  EXPECT_EQ(Cell(21, 9), 0x70C0);
  EXPECT_EQ(Cell(21, 72), 0x70D9);
  EXPECT_EQ(Cell(13, 9), 0x70B3);
  EXPECT_EQ(Cell(6, 40), 0x70C4);
  // Title centred on row 5, entries from column 11, the bar on "No Sound".
  EXPECT_EQ(Row(5, 32, 17), "Select Sound Card");
  EXPECT_EQ(Attr(5, 32), 0x70);
  EXPECT_EQ(Row(7, 11, 39), "Gravis UltraSound (GF1 Hardware mixing)");
  EXPECT_EQ(Attr(7, 11), 0x70);
  EXPECT_EQ(Row(18, 11, 29), "Sound Blaster 16 (DSP v4.00+)");
  EXPECT_EQ(Row(19, 11, 8), "No Sound");
  EXPECT_EQ(Attr(19, 11), 0x07);
  EXPECT_EQ(Attr(19, 71), 0x07);
  // Inside the box frame (columns 9 and 72) the row below the last entry is 62 blank cells in the
  // window's attribute, not the bar's.
  EXPECT_EQ(Row(20, 10, 62), std::string(62, ' '));
  EXPECT_EQ(Attr(20, 11), 0x70);

  // At the end the screen is light grey on black.
  for (int r = 0; r < pc::kTextRows; ++r)
    for (int c = 0; c < pc::kTextColumns; ++c) ASSERT_EQ(after.cells[r][c], 0x0720) << r << "," << c;
  EXPECT_EQ(host.consoleOpens, 1);
  EXPECT_EQ(host.consoleCloses, 1);
  // Puts the fixture's host back for TearDown.
  pc::InstallHost(&host_);
}

TEST_F(SetupScreen, LongListsScrollWithTheBar) {
  std::vector<std::string> entries;
  for (int i = 0; i < 20; ++i) entries.push_back("entry " + std::to_string(i));
  host_.inConsole = true;  // keys come from the script only
  host_.script.assign(15, D);
  host_.script.push_back(E);
  // The list shows 14 entries, rows 7 to 20; 15 Downs from entry 0 put the bar on entry 15 on the
  // last row, so the top row shows 15 - 13 = entry 2.
  EXPECT_EQ(kit::setup::ListQuestion("Long", entries, 0), 15);
  EXPECT_EQ(Row(7, 11, 7), "entry 2");  // the bar went 13 rows below the top
  EXPECT_EQ(Row(20, 11, 8), "entry 15");
  EXPECT_EQ(Attr(20, 11), 0x07);

  host_.script.assign(14, U);
  host_.script.push_back(E);
  // From entry 15, 13 Ups reach the top row at entry 2 and the 14th scrolls one entry back,
  // leaving entry 1 under the bar on row 7.
  EXPECT_EQ(kit::setup::ListQuestion("Long", entries, 15), 1);
  EXPECT_EQ(Row(7, 11, 7), "entry 1");
  EXPECT_EQ(Attr(7, 11), 0x07);

  host_.script.assign(3, U);
  host_.script.insert(host_.script.end(), 25, D);
  host_.script.push_back('q');  // ignored
  host_.script.push_back(E);
  // The 3 Ups at entry 0 and the last 6 of the 25 Downs at entry 19 change nothing.
  EXPECT_EQ(kit::setup::ListQuestion("Long", entries, 0), 19);  // not past either end
  EXPECT_EQ(Row(20, 11, 8), "entry 19");
  host_.inConsole = false;
}

TEST_F(SetupScreen, TypedEntryShowsTheTextAndTheCursor) {
  host_.inConsole = true;
  // Up is not a text key, so it is ignored and the result is "5x".
  Script keys{"5", pc::kBiosUp, "x", E};
  host_.script.assign(keys.keys.begin(), keys.keys.end());
  EXPECT_EQ(kit::setup::TypedEntry("Enter Mixing Rate (in DECIMAL)", 5), std::optional<std::string>("5x"));
  // The 30-character title is centred on column 40: 40 - 15 = 25.
  EXPECT_EQ(Row(11, 40 - 15, 30), "Enter Mixing Rate (in DECIMAL)");
  EXPECT_EQ(Attr(11, 25), 0x30);
  EXPECT_EQ(Attr(10, 11), 0x30);
  EXPECT_EQ(Attr(15, 70), 0x30);
  EXPECT_EQ(Attr(16, 13), 0x08);
  EXPECT_EQ(Row(13, 37, 2), "5x");  // field of 6 cells centred: from column 37
  // The cursor is zero-based: row 12, column 38 is one-based row 13, column 39, just past the two
  // typed characters.
  EXPECT_EQ(pc::Text().cursorRow, 12);
  EXPECT_EQ(pc::Text().cursorColumn, 38);
  EXPECT_FALSE(pc::Text().cursorVisible);
  host_.inConsole = false;
}

TEST_F(SetupScreen, WithoutATerminalItSaysHowToGoOn) {
  // With no console, Config must fail with kDeviceNotAvailable and tell the user on standard error
  // how to go on.
  host_.console = false;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(kit::Config());
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kit::LastError(), kit::kDeviceNotAvailable);
  EXPECT_NE(message.find("standard input is not a terminal"), std::string::npos) << message;
  EXPECT_NE(message.find("in a terminal"), std::string::npos) << message;
  EXPECT_NE(message.find("> PIM.CFG"), std::string::npos) << message;
}

}  // namespace
