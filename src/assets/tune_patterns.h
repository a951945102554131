// The tune's five patterns, in the order the song plays them (tune.h has the layout).
#pragma once
#include "assets/formats/xm.h"

namespace assets::tune {

formats::XmPattern Opening();
formats::XmPattern BandEnters();
formats::XmPattern RevealAndBreak();
formats::XmPattern GrooveA();
formats::XmPattern GrooveB();

}  // namespace assets::tune
