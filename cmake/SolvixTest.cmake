# sx_add_test(NAME SOURCES a.cpp b.cpp LIBS sx_text ... [DEPENDS target ...]
#             [PROPERTIES name value ...])
#
# One GoogleTest executable whose cases CTest runs one by one (sx_add_gtest),
# so that a failure names its case and `ctest -j` spreads them. In the
# Windows builds CTest runs them through the cross-compiling emulator (Wine,
# see cmake/wine-run.sh); every case then sees the same private Wine prefix.
if(SX_TESTS)
  if(WIN32)
    if(NOT TARGET gtest)
      set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
      add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
    set(SX_GTEST_LIBS gtest gmock)
  else()
    find_package(GTest REQUIRED)
    set(SX_GTEST_LIBS GTest::gtest GTest::gmock)
  endif()
endif()

function(sx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${SX_GTEST_LIBS} sx_test_support)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  sx_add_gtest(${name} PROPERTIES ${T_PROPERTIES})
endfunction()

# sx_add_gtest(TARGET [PROPERTIES name value ...])
#
# Registers every case of a GoogleTest executable as a test of its own,
# named "<target>.<Suite>.<Case>" (so `ctest -R <target>` still picks the
# whole program). The cases are listed when CTest starts (PRE_TEST), not
# after linking, so building never starts Wine; a program is listed again
# only when it was rebuilt. The properties apply to every case; a value
# holds no ";" (the lists on the way would split it).
include(GoogleTest)
function(sx_add_gtest target)
  cmake_parse_arguments(G "" "" "PROPERTIES" ${ARGN})
  gtest_discover_tests(${target}
                       TEST_PREFIX "${target}."
                       DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 300
                       PROPERTIES TIMEOUT 900 ${G_PROPERTIES})
endfunction()
