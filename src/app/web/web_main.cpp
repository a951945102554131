// The page's one program: the intro, or the gallery when the page starts it with the
// argument "gallery". One module for both pages downloads and compiles the code
// they share (the host, the sound, the generated files) once, and half as much.
#include <cstring>

#include "app/programs.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "gallery") == 0) return app::GalleryProgram();
  return app::IntroProgram(argc, argv);
}
