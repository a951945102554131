/*
 * Checks how VideoDriversToTry turns SDL's built-in video drivers and the two Wayland connection
 * variables into a driver list, one table case per situation. The expected string is the built-in
 * list without "wayland", or empty when the function should leave SDL's own order alone.
 */
#include "host/sdl/driver_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DriverChoice, WaylandIsLeftOutOnlyWhenItCouldNotConnect) {
  const char* drivers[] = {"x11", "wayland", "KMSDRM", "offscreen", "dummy"};
  const char* noWayland[] = {"x11", "offscreen", "dummy"};
  struct Case {
    const char* name;
    const char* const* list;
    int count;
    const char* waylandDisplay;
    const char* runtimeDir;
    std::string wanted;  // empty: SDL's own order, nothing set
  };
  // Wayland is dropped when no socket can be located, including a runtime folder given as an empty
  // string; a runtime folder alone, or a display named by a path, keeps SDL's order.
  const Case cases[] = {
      {"nothing to connect to", drivers, 5, nullptr, nullptr, "x11,KMSDRM,offscreen,dummy"},
      {"an empty runtime folder name", drivers, 5, "wayland-0", "", "x11,KMSDRM,offscreen,dummy"},
      {"the default socket can be found", drivers, 5, nullptr, "/run/user/1000", ""},
      {"a socket named by its path", drivers, 5, "/tmp/wl.sock", nullptr, ""},
      {"no Wayland driver built in", noWayland, 3, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::VideoDriversToTry(c.list, c.count, c.waylandDisplay, c.runtimeDir), c.wanted);
  }
}

}  // namespace
