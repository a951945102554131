# The browser build: emscripten (emcmake), with SDL2, libopenmpt and zlib built for
# WebAssembly by tools/web/build_deps.sh under build/webdeps/prefix.
set(PIM_WEBDEPS "${PROJECT_SOURCE_DIR}/build/webdeps/prefix" CACHE PATH "WebAssembly libraries")
set(PIM_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "The page's folder")
foreach(lib SDL2 openmpt z)
  if(NOT EXISTS "${PIM_WEBDEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${PIM_WEBDEPS}/lib/lib${lib}.a is missing: run tools/web/build_deps.sh (make web does)")
  endif()
endforeach()

# A page has one thread: nothing links pthreads.
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${PIM_WEBDEPS}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${PIM_WEBDEPS}/lib/libSDL2.a")
add_library(PkgConfig::OPENMPT INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENMPT PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${PIM_WEBDEPS}/include"
  INTERFACE_LINK_LIBRARIES "${PIM_WEBDEPS}/lib/libopenmpt.a")
add_library(PkgConfig::ZLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::ZLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${PIM_WEBDEPS}/include"
  INTERFACE_LINK_LIBRARIES "${PIM_WEBDEPS}/lib/libz.a")

# WebAssembly SIMD, which every current browser runs: the hot loops (the streaks)
# take their vector paths in the page as natively.
add_compile_options(-msimd128)

# The module player reports a bad file by throwing; the kit catches it.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The text screen's console fonts (the two host/draw/text_glyphs.cpp reads), embedded
# in the page at the same paths.
set(PIM_WEB_FONTS /usr/share/consolefonts/FullGreek-VGA16.psf.gz
                  /usr/share/consolefonts/Lat15-VGA16.psf.gz)
set(PIM_WEB_FONT_OPTIONS)
foreach(font ${PIM_WEB_FONTS})
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "${font} is missing: apt-get install console-setup-linux")
  endif()
  list(APPEND PIM_WEB_FONT_OPTIONS "SHELL:--embed-file ${font}@${font}")
endforeach()

# pim_web_program(target): links a program for the page: its waits yield to the
# browser (Asyncify), it starts when the page says so (after the click that allows
# sound), and its files live in emscripten's file system with IndexedDB for what
# is kept between visits.
function(pim_web_program target)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1
    -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS,ccall
    # The page's calls (vunt_*) are exported by their mark beside their code
    # (PIM_PAGE_CALL, host/web/web_page.h): only main is named here.
    -sEXPORTED_FUNCTIONS=_main
    --js-library ${PROJECT_SOURCE_DIR}/src/host/web/library_pim.js
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=pim_page_helpers
    -lidbfs.js ${PIM_WEB_FONT_OPTIONS})
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${PIM_WEB_OUT}")
endfunction()
