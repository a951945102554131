# The library's reference: `cmake --build <dir> --target docs` writes <dir>/docs/html
# (make docs). Doxygen is an optional tool here: without it there is no docs target.
find_program(DOXYGEN_EXECUTABLE doxygen)
if(DOXYGEN_EXECUTABLE)
  set(VUNT_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
                    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                    COMMENT "Reference in ${VUNT_DOCS_DIR}/html" VERBATIM)
endif()
if(DOXYGEN_EXECUTABLE AND PIM_TESTS)
  # The reference builds without a warning: every public symbol is documented.
  add_test(NAME package_docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(package_docs PROPERTIES LABELS package TIMEOUT 300)
endif()
