# The programs' version and build text, set in one place: Solvix.exe carries
# them in its version resource, its About boxes and (through BldInfo.ini
# beside it) its title; solvix-cli prints them for --version.
set(SX_BUILD_NUMBER 0 CACHE STRING "Fourth number of the programs' version")
set(SX_BUILD_TEXT "" CACHE STRING "Build text of the main window's title (BldInfo.ini) and of solvix-cli --version; the commit when empty")
set(SX_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${SX_BUILD_NUMBER}")

set(sx_build_text "${SX_BUILD_TEXT}")
if(sx_build_text STREQUAL "")
  execute_process(COMMAND git rev-parse --short HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE sx_build_text OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(sx_build_text STREQUAL "")
    set(sx_build_text "local")
  endif()
endif()
string(REPLACE "\\" "\\\\" sx_build_text_literal "${sx_build_text}")
string(REPLACE "\"" "\\\"" sx_build_text_literal "${sx_build_text_literal}")

# Include folder of version.h.
set(SX_VERSION_INCLUDE ${CMAKE_BINARY_DIR}/version_gen)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${SX_VERSION_INCLUDE}/version.h @ONLY)
# The title takes the file as it is, so it holds the text without a line end.
file(CONFIGURE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BldInfo.ini CONTENT "${sx_build_text}")
