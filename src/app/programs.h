// The programs' bodies, each started by a main of its own on the desktop and by the
// page's one program (web_main.cpp), which holds both.
#pragma once

namespace app {

// The intro, with its command line (a start time); returns its exit status.
int IntroProgram(int argc, char** argv);
// The effects gallery; returns its exit status.
int GalleryProgram();

}  // namespace app
