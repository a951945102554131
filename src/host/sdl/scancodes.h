// SDL's (USB HID) scan codes to PC scan-code set 1.
#pragma once
#include <SDL.h>

#include "pc/keyboard.h"

namespace host {

// False for keys a PC keyboard does not have.
bool ToPcKey(SDL_Scancode code, pc::Key* key);

}  // namespace host
