// The effects gallery: one effect of the library at a time, live, in 640 x 480,
// picked from a menu with the software mouse cursor or the number keys.
//   1..9 or a click   choose an effect        Space       pause / go on
//   S, F12 or SAVE    save GALLERY.RAW and GALLERY.PAL (screen and palette)
//   Esc               quit (prints the average frame rate)
// Reads its cursor from "CURSOR.PCX" in the working directory (make_gallery_assets
// writes it).
#include <cstdio>
#include <string>
#include <vector>

#include "app/gallery/font.h"
#include "app/gallery/menu.h"
#include "app/gallery/scenes.h"
#include "app/programs.h"
#include "assets/gallery_colours.h"
#include "diag/fps_counter.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "memory/mem_object.h"
#include "palette/palette_object.h"
#include "start/start.h"
#include "tick/frame_tick.h"
#include "video/capture.h"
#include "video/vesa_display.h"

namespace {

using namespace gallery;

constexpr uint32_t kFrameRate = 70000;  // frames per 1000 s: the VGA's 70 Hz
// Exit code when the cursor file or a buffer cannot be had (the message says which).
constexpr int kExitGalleryResources = 2;
constexpr const char* kCursorFile = "CURSOR.PCX";
constexpr int kPlateScale = 2;
constexpr uint8_t kScanEsc = 0x01, kScanS = 0x1F, kScanF12 = 0x58, kScanSpace = 0x39;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D, kScan1 = 0x02;

// A key that went down since the last look (the table only holds "is down").
class KeyEdges {
 public:
  bool Pressed(uint8_t scan) {
    const bool down = KeyState[scan] != 0;
    const bool pressed = down && !last_[scan];
    last_[scan] = down;
    return pressed;
  }

 private:
  bool last_[128] = {};
};

// The label over the top-left corner of the view: the effect's number and name.
void DrawPlate(uint8_t* screen, const Scene& scene, int number) {
  const std::string text = std::to_string(number) + " " + scene.Title();
  FramedRect(screen, {6, 6, 6 + TextWidth(text, kPlateScale) + 15, 6 + TextHeight(kPlateScale) + 11},
             kBoxFill);
  DrawText(screen, 14, 12, text, kPlateScale);
}

// The keys, top right; while paused it says so. The plate keeps one width, so the
// longer text never leaves pieces behind on a still picture.
void DrawHelp(uint8_t* screen, bool paused) {
  const std::string running = "SPACE PAUSE  S SAVE  ESC QUIT";
  const std::string stopped = "PAUSED  S SAVE  ESC QUIT";
  const int width = TextWidth(running, 1);
  FramedRect(screen, {633 - width - 12, 6, 633, 6 + TextHeight(1) + 9}, kBoxFill);
  const std::string& text = paused ? stopped : running;
  DrawText(screen, 633 - TextWidth(text, 1) - 6, 11, text, 1);
}

}  // namespace

int app::GalleryProgram() {
  // Its own keys: the number keys, S, F12, Space and the arrows stay the gallery's.
  std::vector<uint8_t> ownKeys = {kScanS, kScanF12, kScanSpace, kScanLeft, kScanRight};
  for (uint8_t scan = kScan1; scan < kScan1 + 10; ++scan) ownKeys.push_back(scan);
  vunt::Start("gallery",
              {.frameRateMillihertz = kFrameRate, .title = "VUNT Effects Gallery", .programKeys = ownKeys});

  MouseObject mouse;  // ends the program when there is no mouse driver
  switch (mouse.LoadCursorPcx(kCursorFile)) {
    case 0: break;
    case 1:
      std::fprintf(stderr, "gallery: cannot open %s (make it with make_gallery_assets <dir>)\n", kCursorFile);
      return kExitGalleryResources;
    default:
      std::fprintf(stderr, "gallery: %s is damaged or too short\n", kCursorFile);
      return kExitGalleryResources;
  }

  MemObject screen(kScreenBytes);
  PaletteObject palette;
  if (screen.MEMData == nullptr || palette.Palette == nullptr)
    return kExitGalleryResources;  // already reported
  uint8_t* back = screen.MEMData;
  std::vector<std::unique_ptr<Scene>> scenes = MakeScenes(palette);
  std::vector<std::string> labels;
  for (const auto& scene : scenes) labels.push_back(scene->Label());
  const int saveBox = static_cast<int>(labels.size());
  labels.push_back("SAVE");
  Menu menu(labels);

  SetVideoMode(0x101);
  MouseObject::ResetMouse();
  InstallKeyboard();

  int current = 0;
  bool paused = false;
  scenes[current]->Enter(back);
  menu.Select(current, back);
  menu.Draw(back);
  ApplyUiColours();
  KeyEdges keys;
  FpsCounter fps;
  fps.StartTiming();

  while (KeyState[kScanEsc] == 0) {
    mouse.RestoreCursor640(back);

    int choice = -1;
    // Both keys are looked at every frame (no short cut), so each keeps its edge.
    const bool savePressed = keys.Pressed(kScanS);
    const bool f12Pressed = keys.Pressed(kScanF12);
    bool save = savePressed || f12Pressed;
    for (int i = 0; i < static_cast<int>(scenes.size()); ++i)
      if (keys.Pressed(static_cast<uint8_t>(kScan1 + i))) choice = i;
    const int count = static_cast<int>(scenes.size());
    if (keys.Pressed(kScanLeft)) choice = (current + count - 1) % count;
    if (keys.Pressed(kScanRight)) choice = (current + 1) % count;
    if (keys.Pressed(kScanSpace)) paused = !paused;

    mouse.ReadMouse();
    const int clicked = menu.Track(mouse.X, mouse.Y, mouse.Buttons, back);
    if (clicked == saveBox) {
      save = true;
    } else if (clicked >= 0) {
      choice = clicked;
    }

    if (choice >= 0 && choice != current) {
      current = choice;
      menu.Select(current, back);
      scenes[current]->Enter(back);
    } else if (!paused) {
      scenes[current]->Frame(back);
    }
    DrawPlate(back, *scenes[current], current + 1);
    DrawHelp(back, paused);

    mouse.DrawCursor640(back);
    PresentBackBuffer(&screen);
    // What the card shows now, cursor and all.
    if (save) SaveScreenAndPalette("GALLERY.RAW", "GALLERY.PAL");
    fps.CountFrame();
    WaitForTick();
  }

  RestoreKeyboard();
  fps.PrintAverageFps();  // back to text mode, then the report
  return vunt::ExitStatus(0);
}
