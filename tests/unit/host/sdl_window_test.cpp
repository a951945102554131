// The SDL window's notices on SDL's off-screen driver: what the window shows is
// read back from its surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl/sdl_text_screen.h"
#include "host/sdl/sdl_window.h"
#include "host/watch/notices.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/text_screen.h"

namespace {

class SdlWindowNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    host::watch::ClearNotices();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("PIM_FONT");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    host::watch::ClearNotices();
    SDL_Quit();
  }

  static size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  }
  static std::vector<uint32_t> Shown(host::SdlWindow& window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.Handle());
    if (!surface) return {};
    std::vector<uint32_t> pixels;
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                          static_cast<size_t>(y) * surface->pitch);
      pixels.insert(pixels.end(), row, row + surface->w);
    }
    return pixels;
  }
};

// The closing text is presented after the program's last wait (the window waits
// for a key on it): a notice raised before still fades there, by the host's clock.
TEST_F(SdlWindowNotices, ANoticeFadesOverTheClosingText) {
  pc::Text().cursorVisible = false;  // its blinking would change the picture too
  host::SdlTextScreen text;
  std::string error;
  ASSERT_TRUE(text.SetUpInWindow(&error)) << error;
  host::SdlWindow window(SDL_WINDOW_HIDDEN, host::PresentPath::kSurface, false, text);
  window.Open();
  ASSERT_TRUE(window.IsOpen());
  window.PresentText();
  const std::vector<uint32_t> plain = Shown(window);
  ASSERT_FALSE(plain.empty());

  host::watch::Notify("15.5 s / 16.8 s");
  window.Present();  // the program's last wait
  const std::vector<uint32_t> held = Shown(window);
  EXPECT_GT(Differing(held, plain), 0) << "the notice is drawn over the text";
  // The window's own presents while it waits for a key.
  pc::AdvanceVirtualTimeTo(pc::Now() + 1'750'000'000);  // half faded
  window.PresentText();
  const std::vector<uint32_t> fading = Shown(window);
  EXPECT_GT(Differing(fading, held), 0);
  EXPECT_GT(Differing(fading, plain), 0);
  pc::AdvanceVirtualTimeTo(pc::Now() + 500'000'000);  // gone
  window.PresentText();
  EXPECT_EQ(Differing(Shown(window), plain), 0);
  window.Close();
}

}  // namespace
