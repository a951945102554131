# The effects library as a package for other projects: static libraries, public
# headers under <vunt/...>, a CMake package configuration with vunt:: targets and a
# pkg-config file. Installed as the component "library".
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Headers a program on the library may include. The tree's own code includes them as
# "video/vesa_display.h"; the copies under ${VUNT_INCLUDE_DIR}/vunt include each
# other as <vunt/...>, so a user's include path needs only the one folder and no
# private header can be reached from them.
set(VUNT_PUBLIC_HEADERS
    start/start.h
    diag/fps_counter.h
    effects/compositing.h effects/lines.h effects/radial_tables.h effects/texture_mapper.h
    input/hit_region.h input/keyboard.h input/mouse.h
    kit/errors.h kit/kit.h kit/settings.h
    memory/mem_object.h
    music/music.h
    palette/palette_object.h
    pc/clock.h pc/display.h pc/host.h pc/interrupts.h pc/timer.h
    picture/pcx_object.h
    tick/frame_tick.h
    video/capture.h video/colour_registers.h video/vesa_display.h)

set(VUNT_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
foreach(header ${VUNT_PUBLIC_HEADERS})
  set(source ${PROJECT_SOURCE_DIR}/src/${header})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <vunt/\\1>" text "${text}")
  set(out ${VUNT_INCLUDE_DIR}/vunt/${header})
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)  # unchanged copies keep their time, so nothing rebuilds
    file(WRITE ${out} "${text}")
  endif()
endforeach()
# A header dropped from the list must not linger in the generated tree.
file(GLOB_RECURSE generated RELATIVE ${VUNT_INCLUDE_DIR}/vunt ${VUNT_INCLUDE_DIR}/vunt/*.h)
foreach(header ${generated})
  if(NOT header IN_LIST VUNT_PUBLIC_HEADERS)
    file(REMOVE ${VUNT_INCLUDE_DIR}/vunt/${header})
  endif()
endforeach()
# Nor its folder, once empty: the install copies the whole tree.
file(GLOB folders LIST_DIRECTORIES true ${VUNT_INCLUDE_DIR}/vunt/*)
foreach(folder ${folders})
  file(GLOB left ${folder}/*)
  if(IS_DIRECTORY ${folder} AND NOT left)
    file(REMOVE_RECURSE ${folder})
  endif()
endforeach()

# Target in this build -> exported name (vunt::<name>) and library file (libvunt_<name>.a),
# in link order: each after everything that needs it.
set(VUNT_TARGETS start:start host:host host_draw:draw host_view:view music:music kit:kit diag:diag effects:effects
    input:input palette:palette picture:picture video:video memory:memory
    frame_tick:frame_tick pc:pc os:os)
set(VUNT_EXPORTED)
set(VUNT_PC_LIBS)
foreach(pair ${VUNT_TARGETS})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name} OUTPUT_NAME vunt_${name})
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${VUNT_INCLUDE_DIR}>
                                                 $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
  add_library(vunt::${name} ALIAS ${target})
  list(APPEND VUNT_EXPORTED ${target})
  string(APPEND VUNT_PC_LIBS " -lvunt_${name}")
endforeach()

# A sanitizer build of the libraries needs the sanitizer runtime in every program.
set(VUNT_PC_LINK_OPTIONS "")
if(PIM_SANITIZE)
  target_link_options(pc INTERFACE -fsanitize=address,undefined)
  set(VUNT_PC_LINK_OPTIONS " -fsanitize=address,undefined")
endif()

set(VUNT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vunt)
# First in the component: which shared folders the install is about to make, so that
# the uninstall takes them away again when they are left empty (and only those).
string(CONFIGURE [[
  set(vunt_new_folders)
  foreach(folder "@CMAKE_INSTALL_INCLUDEDIR@" "@CMAKE_INSTALL_LIBDIR@" "@CMAKE_INSTALL_LIBDIR@/cmake"
                 "@CMAKE_INSTALL_LIBDIR@/pkgconfig")
    if(NOT IS_DIRECTORY "${CMAKE_INSTALL_PREFIX}/${folder}")
      list(APPEND vunt_new_folders "${CMAKE_INSTALL_PREFIX}/${folder}/")
    endif()
  endforeach()
]] vunt_folders_code @ONLY)
install(CODE "${vunt_folders_code}" COMPONENT library)

install(TARGETS ${VUNT_EXPORTED} EXPORT vunt-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(DIRECTORY ${VUNT_INCLUDE_DIR}/vunt DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)
install(EXPORT vunt-targets NAMESPACE vunt:: DESTINATION ${VUNT_CMAKE_DIR} COMPONENT library)
# Curses only where the terminal host was built with it.
set(VUNT_PKG_DEPS SDL2:sdl2 OPENMPT:libopenmpt PNG:libpng ZLIB:zlib)
set(VUNT_PC_REQUIRES "sdl2 libopenmpt libpng zlib")
if(TARGET PkgConfig::NCURSES)
  list(APPEND VUNT_PKG_DEPS NCURSES:ncurses)
  string(APPEND VUNT_PC_REQUIRES " ncurses")
endif()
if(WIN32)
  # Self-contained: the static libraries of SDL2, libopenmpt, libpng and zlib lie
  # beside the library's (make windows puts them there) and Windows' own follow.
  set(VUNT_PC_REQUIRES "")
  string(APPEND VUNT_PC_LIBS " -lopenmpt -lSDL2 -lpng16 -lz -lole32 -lrpcrt4 -luser32 -lgdi32 -lwinmm -limm32"
         " -loleaut32 -lversion -luuid -ladvapi32 -lsetupapi -lshell32 -static")
  set(VUNT_PC_CFLAGS " -I\${includedir}/SDL2 -I\${includedir}/libpng16 -DSDL_MAIN_HANDLED")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vunt-config.cmake.in
                              ${PROJECT_BINARY_DIR}/vunt-config.cmake INSTALL_DESTINATION ${VUNT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vunt-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vunt-config.cmake ${PROJECT_BINARY_DIR}/vunt-config-version.cmake
        DESTINATION ${VUNT_CMAKE_DIR} COMPONENT library)
# The file finds its prefix from where it lies, so the install can be moved.
file(RELATIVE_PATH VUNT_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" VUNT_PC_PREFIX "${VUNT_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vunt.pc.in ${PROJECT_BINARY_DIR}/vunt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vunt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)

# Last in the component: the list of every file it installed (itself included) beside
# the CMake package, for cmake/uninstall.cmake to take exactly those away again, and
# the shared folders it made (marked by a final "/").
string(CONFIGURE [[
  set(vunt_manifest "${CMAKE_INSTALL_PREFIX}/@VUNT_CMAKE_DIR@/install_manifest.txt")
  set(vunt_files ${CMAKE_INSTALL_MANIFEST_FILES} "${vunt_manifest}" ${vunt_new_folders})
  list(REMOVE_DUPLICATES vunt_files)
  list(JOIN vunt_files "\n" vunt_text)
  file(WRITE "${vunt_manifest}" "${vunt_text}\n")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${vunt_manifest}")
]] vunt_manifest_code @ONLY)
install(CODE "${vunt_manifest_code}" COMPONENT library)
