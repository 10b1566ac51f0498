# GoogleTest is built from Debian's googletest sources with the same compiler and flags as the
# code under test (this also serves the Windows cross build and the sanitizer builds).
set(TESSEL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "Debian googletest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory("${TESSEL_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/deps/googletest" EXCLUDE_FROM_ALL SYSTEM)

# The programs of the tests labelled "concurrency", alone: the ThreadSanitizer build runs only
# those, and builds only them.
add_custom_target(concurrency_tests)

# tessel_test(name SOURCES ... LIBS ... [LABELS ...]): one test program, registered with ctest
# (run under Wine when cross-compiled for Windows).
function(tessel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  tessel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
  if("concurrency" IN_LIST T_LABELS)
    add_dependencies(concurrency_tests ${name})
  endif()
endfunction()

# tessel_display_test(name target): runs a test program on a virtual display of its own (under
# Wine for the Windows build, in a Wine prefix of its own: see scripts/wine-run.sh).
function(tessel_display_test name target)
  set(run bash "${PROJECT_SOURCE_DIR}/scripts/with-display.sh")
  if(WIN32)
    list(APPEND run "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
  endif()
  set_tests_properties(${target} PROPERTIES DISABLED TRUE)
  add_test(NAME ${name} COMMAND ${run} $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES LABELS editor TIMEOUT 300)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TESSEL_WINE_OWN_PREFIX=${CMAKE_BINARY_DIR}/wine-prefixes/${name}")
  endif()
endfunction()
