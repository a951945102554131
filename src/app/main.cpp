// The intro on the desktop.
#include "app/programs.h"

int main() { return app::IntroProgram(); }
