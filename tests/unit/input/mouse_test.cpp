#include "input/mouse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "memory/reserve.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/mouse.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

void SetGraphicsMode() {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x0101;
  pc::Interrupt(0x10, r);
}

// A varied screen, so that every saved or restored byte is told from its neighbours.
Bytes PatternScreen(size_t size) {
  Bytes screen(size);
  for (size_t i = 0; i < size; ++i) screen[i] = static_cast<uint8_t>((i * 7 + i / 640) % 251 + 1);
  return screen;
}

// An arrow-like image: opaque in a triangle, transparent elsewhere, with colours
// that differ from pixel to pixel.
void FillArrow(uint8_t* image) {
  for (int i = 0; i < kCursorBytes; ++i) {
    const int row = i / kCursorWidth, column = i % kCursorWidth;
    image[i] = column <= row ? static_cast<uint8_t>(200 + (i % 50)) : 0;
  }
}

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    SetGraphicsMode();
  }
};

TEST(MouseDriverMissing, PrintsTheFiveLinesAndExitsWithCode1) {
  pc::ResetMachine({.virtualTime = true, .mousePresent = false});
  EXPECT_EXIT(
      {
        // The check reads standard error: send standard output there and standard
        // error itself nowhere, so only what goes to standard output is matched.
        const int checked = ::dup(2);
        ::dup2(checked, 1);
        std::freopen("/dev/null", "w", stderr);
        MouseObject mouse;
      },
      ::testing::ExitedWithCode(1), "^\nERROR:\nNo mousedriver found!\nPlease load one\\.\\.\\.\n\n$");
}

TEST_F(Mouse, NewObjectHasBothBuffersAndZeroState) {
  CaptureStdout();
  MouseObject mouse;
  EXPECT_EQ(GetCapturedStdout(), "");
  ASSERT_NE(mouse.MousePTR, nullptr);
  ASSERT_NE(mouse.MouseBUF, nullptr);
  EXPECT_EQ(mouse.X, 0);
  EXPECT_EQ(mouse.Y, 0);
  EXPECT_EQ(mouse.Buttons, 0);
  // Never loaded: all transparent, so drawing it changes nothing.
  EXPECT_TRUE(std::all_of(mouse.MousePTR, mouse.MousePTR + kCursorBytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(Mouse, BufferThatCannotBeHadIsReportedAndLeftNull) {
  struct Case {
    std::set<std::string> refused;
    const char* output;
  };
  const Case cases[] = {
      {{"MousePTR"}, "ERROR: MousePTR couldn't be reserved.\n"},
      {{"MouseBUF"}, "ERROR: MouseBUF couldn't be reserved.\n"},
      {{"MousePTR", "MouseBUF"},
       "ERROR: MousePTR couldn't be reserved.\nERROR: MouseBUF couldn't be reserved.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    static std::set<std::string> refused;
    refused = c.refused;
    RefuseReservation = [](const char* name) { return refused.count(name) != 0; };
    CaptureStdout();
    {
      MouseObject mouse;
      EXPECT_EQ(mouse.MousePTR == nullptr, c.refused.count("MousePTR") == 1);
      EXPECT_EQ(mouse.MouseBUF == nullptr, c.refused.count("MouseBUF") == 1);
    }
    RefuseReservation = nullptr;
    EXPECT_EQ(GetCapturedStdout(), c.output);
  }
}

TEST_F(Mouse, ReadMouseHoldsThePositionInsideTheScreen) {
  struct Case {
    int x, y;
    uint8_t buttons;
    int32_t wantX, wantY;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},         {639, 479, 1, 629, 460}, {629, 460, 2, 629, 460},
      {630, 461, 4, 629, 460}, {100, 470, 7, 100, 460}, {635, 17, 3, 629, 17},
  };
  MouseObject mouse;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    pc::SetPointer(c.x, c.y, c.buttons);
    mouse.ReadMouse();
    EXPECT_EQ(mouse.X, c.wantX);
    EXPECT_EQ(mouse.Y, c.wantY);
    EXPECT_EQ(mouse.Buttons, c.buttons);
  }
}

TEST_F(Mouse, ResetMousePutsThePointerAtTheCentre) {
  MouseObject mouse;
  pc::SetPointer(10, 20, 0);
  MouseObject::ResetMouse();
  mouse.ReadMouse();
  EXPECT_EQ(mouse.X, 320);
  EXPECT_EQ(mouse.Y, 240);
}

// Where pixel (k, j) of the box lands for a box at (x, y) on a screen of `pitch`.
size_t BoxOffset(int x, int y, int k, int j, int pitch) {
  return static_cast<size_t>((y + j) * pitch + x + k);
}

struct DrawCase {
  int pitch;
  int32_t x, y;      // the object's position
  int32_t atX, atY;  // where the box must be drawn
};

// Draws on a pattern screen and checks: MouseBUF holds the 608 pixels under the
// box, the screen shows the image where it is opaque and is unchanged everywhere
// else; the restore gives back the screen exactly.
void CheckDrawAndRestore(MouseObject& mouse, const DrawCase& c) {
  SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " at " << c.x << "," << c.y);
  const size_t size = c.pitch == 640 ? 307200 : 64000;
  const Bytes before = PatternScreen(size);
  Bytes screen = before;
  mouse.X = c.x;
  mouse.Y = c.y;
  if (c.pitch == 640)
    mouse.DrawCursor640(screen.data());
  else
    mouse.DrawCursor320(screen.data());

  Bytes expected = before;
  for (int j = 0; j < kCursorRows; ++j) {
    for (int k = 0; k < kCursorWidth; ++k) {
      const int i = kCursorWidth * j + k;
      const size_t p = BoxOffset(c.atX, c.atY, k, j, c.pitch);
      ASSERT_LT(p, size);
      EXPECT_EQ(mouse.MouseBUF[i], before[p]) << "saved pixel " << i;
      if (mouse.MousePTR[i] != 0) expected[p] = mouse.MousePTR[i];
    }
  }
  EXPECT_TRUE(screen == expected) << "drawn screen differs";

  if (c.pitch == 640)
    mouse.RestoreCursor640(screen.data());
  else
    mouse.RestoreCursor320(screen.data());
  EXPECT_TRUE(screen == before) << "restore did not give the screen back";
  EXPECT_EQ(mouse.X, c.x) << "drawing must not move the object";
  EXPECT_EQ(mouse.Y, c.y);
}

TEST_F(Mouse, DrawSavesTheBoxShowsOpaquePixelsAndRestoreUndoesIt) {
  MouseObject mouse;
  FillArrow(mouse.MousePTR);
  const DrawCase cases[] = {
      {640, 0, 0, 0, 0},
      {640, 300, 200, 300, 200},
      // The last place ReadMouse allows: row 478 is the box's last, columns past 639
      // continue on the next row, and all stays inside the buffer.
      {640, 629, 460, 629, 460},
      // Positions set by hand outside that range are held to it.
      {640, -5, -1, 0, 0},
      {640, 700, 470, 629, 460},
      {320, 0, 0, 0, 0},
      {320, 288, 181, 288, 181},
      // 320-wide screens are 320 x 200: the box is kept where it fits.
      {320, 629, 460, 288, 181},
      {320, 100, 190, 100, 181},
      {320, -3, 50, 0, 50},
  };
  for (const DrawCase& c : cases) CheckDrawAndRestore(mouse, c);
}

TEST_F(Mouse, TransparentImageChangesNothingButStillSavesTheBox) {
  MouseObject mouse;  // image all zero
  for (int pitch : {640, 320}) {
    CheckDrawAndRestore(mouse, {pitch, 17, 33, 17, 33});
  }
}

TEST_F(Mouse, RestoreAtAnotherPlaceWritesOnlyOpaquePixelsThere) {
  // The restore uses the object's position at the time: moving between draw and
  // restore writes the saved pixels at the new place, and only under opaque ones.
  MouseObject mouse;
  FillArrow(mouse.MousePTR);
  Bytes screen = PatternScreen(307200);
  mouse.X = 10;
  mouse.Y = 10;
  mouse.DrawCursor640(screen.data());
  Bytes drawn = screen;
  mouse.X = 100;
  mouse.RestoreCursor640(screen.data());
  for (int j = 0; j < kCursorRows; ++j) {
    for (int k = 0; k < kCursorWidth; ++k) {
      const int i = kCursorWidth * j + k;
      const size_t p = BoxOffset(100, 10, k, j, 640);
      EXPECT_EQ(screen[p], mouse.MousePTR[i] != 0 ? mouse.MouseBUF[i] : drawn[p]);
    }
  }
}

TEST_F(Mouse, ObjectWithoutBuffersDrawsNothingAndLoadsNothing) {
  for (const char* missing : {"MousePTR", "MouseBUF"}) {
    SCOPED_TRACE(missing);
    static std::string refused;
    refused = missing;
    RefuseReservation = [](const char* name) { return refused == name; };
    CaptureStdout();
    MouseObject mouse;
    GetCapturedStdout();
    RefuseReservation = nullptr;
    if (mouse.MousePTR) FillArrow(mouse.MousePTR);
    const Bytes before = PatternScreen(307200);
    Bytes screen = before;
    mouse.X = mouse.Y = 40;
    mouse.DrawCursor640(screen.data());
    mouse.DrawCursor320(screen.data());
    mouse.RestoreCursor640(screen.data());
    mouse.RestoreCursor320(screen.data());
    EXPECT_TRUE(screen == before);
    if (mouse.MousePTR == nullptr) {
      std::istringstream file(std::string(128, '\0') + std::string(1024, '\x05'));
      EXPECT_EQ(mouse.LoadCursorPcx("/nonexistent/cursor.pcx"), -2);
      EXPECT_EQ(mouse.LoadCursorPcx(file), -2);
    }
  }
}

// A cursor file: 128 header bytes (filled with 0xEE, which must not be taken as
// anything) and the given body.
std::string CursorFile(const Bytes& body) {
  std::string file(128, '\xEE');
  file.append(body.begin(), body.end());
  return file;
}

Bytes Repeat(Bytes unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

TEST_F(Mouse, LoadCursorPcxDecodesTheBodyIntoTheImage) {
  struct Case {
    const char* name;
    Bytes body;
    int32_t result;
    int storedPixels;  // from MousePTR[0]; the rest keeps the old value 0x55
    uint8_t (*pixel)(int);
  };
  const Case cases[] = {
      {"literals", Repeat({0x07}, 1024), 0, 1024, [](int) -> uint8_t { return 7; }},
      {"runs of 32", Repeat({0xE0, 0xC8}, 32), 0, 1024, [](int) -> uint8_t { return 0xC8; }},
      // 1000 literals and then a run of 63: cut at the end of the image.
      {"last run cut",
       [] {
         Bytes b = Repeat({0x01}, 1000);
         b.insert(b.end(), {0xFF, 0x09, 0x33, 0x33});
         return b;
       }(),
       0, 1024, [](int i) -> uint8_t { return i < 1000 ? 1 : 9; }},
      // Runs of length 0 store nothing; the palette after the body is not read.
      {"zero runs and trailing palette",
       [] {
         Bytes b = {0xC0, 0x05, 0xC0, 0x06};
         Bytes runs = Repeat({0xD0, 0x02}, 64);
         b.insert(b.end(), runs.begin(), runs.end());
         return b;
       }(),
       0, 1024, [](int) -> uint8_t { return 2; }},
      {"short body", Repeat({0x0A}, 500), -2, 500, [](int) -> uint8_t { return 10; }},
      {"run without its value",
       {0x03, 0x04, 0xC5},
       -2,
       2,
       [](int i) -> uint8_t { return static_cast<uint8_t>(3 + i); }},
      {"header only", {}, -2, 0, nullptr},
  };
  MouseObject mouse;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(mouse.MousePTR, mouse.MousePTR + kCursorBytes, 0x55);
    std::istringstream file(CursorFile(c.body));
    EXPECT_EQ(mouse.LoadCursorPcx(file), c.result);
    for (int i = 0; i < kCursorBytes; ++i) {
      const uint8_t want = i < c.storedPixels ? c.pixel(i) : 0x55;
      ASSERT_EQ(mouse.MousePTR[i], want) << "pixel " << i;
    }
  }
}

TEST_F(Mouse, LoadCursorPcxFromFiles) {
  const std::string dir =
      std::filesystem::temp_directory_path() / ("pim_mouse_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  MouseObject mouse;
  std::fill(mouse.MousePTR, mouse.MousePTR + kCursorBytes, 0x55);

  EXPECT_EQ(mouse.LoadCursorPcx((dir + "/missing.pcx").c_str()), 1);
  EXPECT_TRUE(
      std::all_of(mouse.MousePTR, mouse.MousePTR + kCursorBytes, [](uint8_t b) { return b == 0x55; }));

  const std::string shortHeader = dir + "/short.pcx";
  std::ofstream(shortHeader, std::ios::binary) << std::string(100, '\x01');
  EXPECT_EQ(mouse.LoadCursorPcx(shortHeader.c_str()), -2);
  EXPECT_EQ(mouse.MousePTR[0], 0x55);

  const std::string good = dir + "/good.pcx";
  std::ofstream(good, std::ios::binary) << CursorFile(Repeat({0xE0, 0x2A}, 32));
  CaptureStdout();
  EXPECT_EQ(mouse.LoadCursorPcx(good.c_str()), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(
      std::all_of(mouse.MousePTR, mouse.MousePTR + kCursorBytes, [](uint8_t b) { return b == 0x2A; }));
  std::filesystem::remove_all(dir);
}

}  // namespace
