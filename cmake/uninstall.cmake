# Removes what an install put under a prefix, and nothing else:
#   cmake -DPREFIX=<prefix> -P cmake/uninstall.cmake
# The list of files is the one the install left under the prefix (or -DMANIFEST=...).
# Every file the install listed is removed. A folder goes only when it is empty
# afterwards and is one of the package's own (a "vunt" folder or one inside it) or a
# shared one (such as lib/pkgconfig) that the list says the install made.
if(NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DPREFIX=<prefix> [-DMANIFEST=<list of files>] -P uninstall.cmake")
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
if(NOT MANIFEST)
  # The install leaves its list beside the CMake package, wherever the libraries went.
  file(GLOB MANIFEST "${PREFIX}/lib*/cmake/vunt/install_manifest.txt"
                     "${PREFIX}/lib/*/cmake/vunt/install_manifest.txt")
  if(MANIFEST)
    list(GET MANIFEST 0 MANIFEST)
  endif()
endif()
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: the effects library is not installed in ${PREFIX}")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" prefix_pattern "${PREFIX}")
file(STRINGS "${MANIFEST}" files)
set(folders)
set(made)
foreach(file ${files})
  if(file MATCHES "/$")  # a shared folder the install made
    string(REGEX REPLACE "/$" "" file "${file}")
    if(file MATCHES "^${prefix_pattern}/")
      list(APPEND made "${file}")
    endif()
    continue()
  endif()
  if(NOT file MATCHES "^${prefix_pattern}/")
    continue()  # installed under another prefix: not ours to touch here
  endif()
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    message(STATUS "Removed ${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# Deepest first, so a folder emptied by its children's removal goes too.
list(REMOVE_DUPLICATES folders)
set(candidates)
foreach(folder ${folders})
  while(folder MATCHES "^${prefix_pattern}/(.*/)?vunt(/|$)")
    list(APPEND candidates "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(APPEND candidates ${made})
list(REMOVE_DUPLICATES candidates)
list(SORT candidates ORDER DESCENDING)
foreach(folder ${candidates})
  file(GLOB entries LIST_DIRECTORIES true "${folder}/*")  # dot files included
  if(IS_DIRECTORY "${folder}" AND NOT entries)
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "Removed ${folder}/")
  endif()
endforeach()
