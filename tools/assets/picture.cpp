/*
 * Produces a picture of kPictureWidth by kPictureHeight pixels, every one index 0.
 */
#include "assets/picture.h"

namespace assets {

Picture PaintPicture() {
  Picture p;
  p.pixels.assign(kPictureWidth * kPictureHeight, 0);
  return p;
}

}  // namespace assets
