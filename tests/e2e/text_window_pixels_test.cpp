// The sound set-up screen drawn in a real SDL window (run under Xvfb), compared
// pixel for pixel with the text screen's cells drawn through the same font by the
// per-pixel reference, with the cursor and a blinking cell in both phases.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/draw/text_glyphs.h"
#include "host/sdl/sdl_host.h"
#include "host/view/view_settings.h"
#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/text_screen.h"
#include "unit/host/draw/text_reference.h"

namespace {

// Nanoseconds per frame of the 70.086 Hz text mode.
constexpr double kFrame = 1e9 / 70.086;

struct Shot {
  std::vector<uint32_t> pixels;  // 720x400, 0xFFRRGGBB
  pc::TextScreen cells;
  bool phaseOn;
};

// The window's pixels as the X server has them.
std::vector<uint32_t> GrabWindow() {
  SDL_Window* window = nullptr;
  for (uint32_t id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
  if (!window) return {};
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_Delay(300);  // let the server finish the frame
  const std::string file = ::testing::TempDir() + "text_window.png";
  const std::string command = "import -window root -crop 720x400+" + std::to_string(x) + "+" +
                              std::to_string(y) + " +repage png:" + file;
  if (std::system(command.c_str()) != 0) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (image.width != 720 || image.height != 400 ||
      !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return {};
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// The real SDL host, with a look at the window once the set-up screen is drawn.
class ShootingHost : public host::SdlHost {
 public:
  std::vector<Shot> shots;

  void Present() override {
    host::SdlHost::Present();
    if (!shots.empty() || !TitleShown()) return;
    pc::TextScreen& text = pc::Text();
    // A blinking cell (the first letter of the highlighted card) and the cursor.
    for (int r = 0; r < pc::kTextRows; ++r) {
      const size_t c = RowText(r).find("Sound Blaster 16");
      if (c != std::string::npos) text.cells[r][c] |= 0x8000;
    }
    text.cursorVisible = true;
    text.cursorRow = 10;
    text.cursorColumn = 30;
    pc::MarkTextChanged();
    const auto period = static_cast<pc::Nanoseconds>(32 * kFrame);
    const pc::Nanoseconds start = (pc::Now() / period + 1) * period;
    // 4 frames into the period both are on; 28 frames in both are off.
    for (double frames : {4.0, 28.0}) {
      pc::AdvanceVirtualTimeTo(start + static_cast<pc::Nanoseconds>(frames * kFrame));
      host::SdlHost::Present();
      shots.push_back({GrabWindow(), text, frames < 8});
    }
    pc::BiosPushKey(pc::kBiosEscape);  // leave the set-up screen
  }

 private:
  static std::string RowText(int r) {
    std::string row;
    for (uint16_t cell : pc::Text().cells[r]) row.push_back(static_cast<char>(cell & 0xFF));
    return row;
  }
  static bool TitleShown() {
    bool list = false;
    for (int r = 0; r < pc::kTextRows; ++r)
      list = list || RowText(r).find("Select Sound Card") != std::string::npos;
    return list && RowText(0).find("configuration") != std::string::npos;
  }
};

TEST(TextWindowTest, SetupScreenPixelExactInBothPhases) {
  setenv("PIM_TEXT", "window", 1);
  unsetenv("PIM_FONT");
  // The text screen's own pixels, one to one: no 4:3 shape, no settings file.
  setenv("PIM_TEXT_PIXELS", "square", 1);
  host::CurrentViewSettings().Load("", "test");
  pc::ResetMachine({.virtualTime = true});
  ShootingHost sdl;
  std::string error;
  ASSERT_TRUE(sdl.Start(&error)) << error;
  ASSERT_TRUE(sdl.ShowsTextInWindow());
  pc::InstallHost(&sdl);
  ASSERT_TRUE(kit::Startup());
  EXPECT_FALSE(kit::Config());  // Esc after the pictures
  kit::Close();
  pc::InstallHost(nullptr);

  host::TextGlyphs glyphs;
  ASSERT_TRUE(host::LoadTextGlyphs(&glyphs, &error)) << error;
  ASSERT_EQ(sdl.shots.size(), 2u);
  for (const Shot& shot : sdl.shots) {
    ASSERT_EQ(shot.pixels.size(), 720u * 400u) << "no screenshot of the window";
    const auto expected = TextReference(glyphs, shot.cells, shot.phaseOn, shot.phaseOn);
    int wrong = 0, firstWrong = -1;
    for (size_t i = 0; i < expected.size(); ++i)
      if (shot.pixels[i] != expected[i]) {
        if (firstWrong < 0) firstWrong = static_cast<int>(i);
        ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "phase " << (shot.phaseOn ? "on" : "off") << ", first at x=" << firstWrong % 720
                        << " y=" << firstWrong / 720;
  }
  // The two phases really differ on screen (cursor and blinking cell).
  EXPECT_NE(sdl.shots[0].pixels, sdl.shots[1].pixels);
}

}  // namespace
