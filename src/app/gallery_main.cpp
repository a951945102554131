// The effects gallery on the desktop.
#include "app/programs.h"

int main() { return app::GalleryProgram(); }
