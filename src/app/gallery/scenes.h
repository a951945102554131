// The gallery's effects, one scene each. A scene owns its look (palette, pictures,
// work buffers) and draws the 640 x 400 view at the top of the screen; entries
// 240..255 of the colour table stay the gallery's own.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class PaletteObject;

namespace gallery {

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 400;

class Scene {
 public:
  virtual ~Scene() = default;
  virtual const char* Label() const = 0;  // the menu entry
  virtual const char* Title() const = 0;  // shown over the view
  // Sets the scene's colours and draws its first picture.
  virtual void Enter(uint8_t* view) = 0;
  // One step of animation; the view holds what the last step left there.
  virtual void Frame(uint8_t* view) = 0;
};

// All scenes in menu order. They share the palette object, which the palette
// scenes animate.
std::vector<std::unique_ptr<Scene>> MakeScenes(PaletteObject& palette);

// Writes the gallery's own entries (240..255) to the colour registers.
void ApplyUiColours();

}  // namespace gallery
