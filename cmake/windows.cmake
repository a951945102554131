# The Windows build (make windows): cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake),
# with SDL2, libopenmpt, libpng and zlib from tools/windows/build_deps.sh under
# build/mingwdeps/prefix. Everything links statically: the programs import only
# Windows' own DLLs and run on a clean system.
set(PIM_MINGWDEPS "${PROJECT_SOURCE_DIR}/build/mingwdeps/prefix" CACHE PATH "MinGW libraries")
foreach(lib SDL2 openmpt png16 z)
  if(NOT EXISTS "${PIM_MINGWDEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${PIM_MINGWDEPS}/lib/lib${lib}.a is missing: run tools/windows/build_deps.sh (make windows does)")
  endif()
endforeach()

set(CMAKE_THREAD_PREFER_PTHREAD ON)
find_package(Threads REQUIRED)
add_link_options(-static -static-libgcc -static-libstdc++)
# UTF-16 entry points and the Windows 10 API set (the high-resolution waitable timer).
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00 SDL_MAIN_HANDLED)

# The same target names as pkg-config's on the other systems, so the folders link alike.
function(pim_mingw_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()
set(lib "${PIM_MINGWDEPS}/lib")
pim_mingw_library(PkgConfig::ZLIB INCLUDES "${PIM_MINGWDEPS}/include" LIBS "${lib}/libz.a")
pim_mingw_library(PkgConfig::PNG INCLUDES "${PIM_MINGWDEPS}/include/libpng16" LIBS "${lib}/libpng16.a;PkgConfig::ZLIB")
pim_mingw_library(PkgConfig::SDL2 INCLUDES "${PIM_MINGWDEPS}/include/SDL2"
                  LIBS "${lib}/libSDL2.a;user32;gdi32;winmm;imm32;ole32;oleaut32;version;uuid;advapi32;setupapi;shell32")
# Never define LIBOPENMPT_USE_DLL (its header only asks whether it is defined).
pim_mingw_library(PkgConfig::OPENMPT INCLUDES "${PIM_MINGWDEPS}/include" LIBS "${lib}/libopenmpt.a;ole32;rpcrt4")
unset(lib)

# The text screen's console fonts, built into the programs (Windows has none of
# them): the paths host/draw/text_glyphs.cpp names, served from memory.
set(PIM_WINDOWS_FONTS /usr/share/consolefonts/FullGreek-VGA16.psf.gz /usr/share/consolefonts/Lat15-VGA16.psf.gz)
