// The intro on the desktop.
#include "app/programs.h"

int main(int argc, char** argv) { return app::IntroProgram(argc, argv); }
