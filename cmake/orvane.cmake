# orvane_add_gtest(<name> [COUNTS_ALLOCATIONS] [INTERRUPTS_WRITES] SOURCES <files...> LIBS <libraries...>)
# Builds a GoogleTest executable and registers each of its tests with CTest. The support that the
# test programs share lives in test_support/, whose headers every test program can include.
# Every test runs in a scratch folder of its own in the build tree (orvane_test_dirs.cxx), which
# ORVANE_TEST_TMP_DIR names; ORVANE_TEST_DATA_DIR names the source folder of the test (its
# fixtures live beside it). COUNTS_ALLOCATIONS links the allocation counter
# (orvane_count_allocations.h), which replaces the global operator new, and malloc, calloc and
# realloc unless a sanitizer owns them, so that one chosen allocation can be made to fail.
# INTERRUPTS_WRITES links the write interrupter (orvane_interrupt_writes.h), which replaces write and
# writev, open and fopen unless a sanitizer owns them, so that a signal can stop the program at a
# chosen write, or a chosen write or opening for writing can fail.
#
# The tests' own files are compiled for a quick build (-O1, line tables only: backtraces keep their
# files and lines), except in Debug builds; the libraries they test keep the build type's flags.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ORVANE_TEST_COMPILE_OPTIONS "")
else()
  set(ORVANE_TEST_COMPILE_OPTIONS -O1 -g1)
endif()
add_library(orvane_test_dirs OBJECT ${PROJECT_SOURCE_DIR}/test_support/orvane_test_dirs.cxx)
target_link_libraries(orvane_test_dirs PRIVATE GTest::gtest)
target_compile_options(orvane_test_dirs PRIVATE ${ORVANE_TEST_COMPILE_OPTIONS})

function(orvane_add_gtest name)
  cmake_parse_arguments(T "COUNTS_ALLOCATIONS;INTERRUPTS_WRITES" "" "SOURCES;LIBS" ${ARGN})
  if(T_COUNTS_ALLOCATIONS)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/test_support/orvane_count_allocations.cxx)
  endif()
  if(T_INTERRUPTS_WRITES)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/test_support/orvane_interrupt_writes.cxx)
  endif()
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:orvane_test_dirs>)
  target_compile_options(${name} PRIVATE ${ORVANE_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/test_support)
  set(tmpdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_tmp)
  file(MAKE_DIRECTORY ${tmpdir})
  target_compile_definitions(${name} PRIVATE
    ORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ORVANE_TEST_TMP_DIR=".")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${tmpdir}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
endfunction()

# orvane_add_benchmark(<name> SOURCES <files...> LIBS <libraries...>)
# Benchmarks are built when Google Benchmark is installed; they are never run as tests.
function(orvane_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
