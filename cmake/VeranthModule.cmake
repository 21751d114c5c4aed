# veranth_module(<name> [SHARED] [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [EXCLUDE_DIRS <subfolders>...])
# One library per module folder, static unless SHARED; its sources are every .cpp below the folder, except
# those in the subfolders named by EXCLUDE_DIRS (which build targets of their own).
function(veranth_module name)
  cmake_parse_arguments(M "SHARED" "" "DEPS;PRIVATE_DEPS;EXTRA_SOURCES;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${M_EXCLUDE_DIRS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(M_SHARED)
    add_library(${name} SHARED ${srcs} ${M_EXTRA_SOURCES})
  else()
    add_library(${name} STATIC ${srcs} ${M_EXTRA_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# The test programs' own sources take these compile options after the build type's. By default line tables
# only and no optimisation: a failing test still shows file and line, the code under test keeps the build
# type's optimisation and full debug information, and the test sources (GoogleTest's macros expand to much
# code) compile in about a third less time than optimised. The tests' work is in the code under test, so they
# run as fast (measured: the whole test run within 4 % either way).
set(VERANTH_TEST_OPTIONS "-g1 -O0" CACHE STRING "Compile options of the test programs' own sources")
# The test programs' own sources, and the fuzz harnesses replayed as tests, compile with clang when the build's
# compiler is gcc and clang is installed: unoptimised, clang compiles GoogleTest's expansions in about half the
# time. Both compilers share the standard library and its ABI, so the objects link with the libraries the
# build's compiler made. -DVERANTH_TEST_COMPILER= (empty) compiles them with the build's compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(veranth_clang clang++)
  set(test_compiler_default ${veranth_clang})
else()
  set(test_compiler_default "")
endif()
set(VERANTH_TEST_COMPILER "${test_compiler_default}" CACHE STRING "Compiler of the test programs' own sources")

# veranth_test_sources(<target>): the test programs' compile options and compiler for the target's sources.
function(veranth_test_sources target)
  separate_arguments(options NATIVE_COMMAND "${VERANTH_TEST_OPTIONS}")
  target_compile_options(${target} PRIVATE ${options})
  if(VERANTH_TEST_COMPILER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;${VERANTH_CACHE_ENV};${PROJECT_SOURCE_DIR}/cmake/compile-with.sh;${VERANTH_TEST_COMPILER};${CCACHE_PROGRAM};--")
  endif()
endfunction()

# GoogleTest's header precompiled for the test programs saves clang about a tenth of their compile time; with
# gcc the precompiled header (about 100 MB with debug information) loads no quicker than the header parses and
# lets warnings from inside the standard headers through, so there it is off.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT VERANTH_TEST_COMPILER)
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(VERANTH_PCH "Precompile GoogleTest's header for the test programs of several sources" ${pch_default})

# veranth_quick_link(<target>): links a test program, fuzz target or benchmark with lld when it is installed.
# These are most of the build's links, each of most of the libraries with their debug information, and lld takes
# half the default linker's time on them; the product's own programs and libraries keep the default linker.
find_program(VERANTH_LLD ld.lld)
function(veranth_quick_link target)
  if(VERANTH_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# veranth_test_program(<target>): the compile options above, the quicker link, and GoogleTest's header (with the
# standard headers most tests use) precompiled once for the program when it has several sources.
function(veranth_test_program target)
  veranth_test_sources(${target})
  veranth_quick_link(${target})
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(VERANTH_PCH AND count GREATER 2)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <string_view>)
  endif()
endfunction()

# A test program's tests run as a few CTest entries, each a share of them in one process (GoogleTest's
# sharding): a process start costs 0.06-0.2 s, which one entry per test paid some 2,000 times. A failing or stuck
# test is still named in the entry's output (its failure, or the last test started). 0 registers one entry per
# test instead (`ctest -R <test>` then picks single tests; the binary's --gtest_filter always does).
set(VERANTH_TEST_SHARDS 2 CACHE STRING "CTest entries per test program (0: one per test)")

# Real files that other programs wrote, which tests read where they lie: the shared folder beside the source
# tree (../shared/outside), or beside the checkout a worktree of it belongs to (../../shared/outside); tests
# skip when neither holds them.
if(NOT DEFINED VERANTH_OUTSIDE_DATA)
  set(VERANTH_OUTSIDE_DATA "${PROJECT_SOURCE_DIR}/../shared/outside")
  if(NOT EXISTS "${VERANTH_OUTSIDE_DATA}" AND EXISTS "${PROJECT_SOURCE_DIR}/../../shared/outside")
    set(VERANTH_OUTSIDE_DATA "${PROJECT_SOURCE_DIR}/../../shared/outside")
  endif()
endif()

# veranth_tests(<module> [LABELS <labels>...] [DEPS <targets>...] [SHARDS <count>] [SANITIZE_SKIP <suites>...])
# One test binary per module from tests/<module>/*.cpp, run by SHARDS CTest entries (default
# VERANTH_TEST_SHARDS; a program with many or long tests takes more). Label "input" marks modules
# that read outside input; the sanitizer pass runs those (listed in <build>/input-tests.txt, each with the
# GoogleTest filter it runs), all their tests but the suites and patterns SANITIZE_SKIP names.
function(veranth_tests module)
  cmake_parse_arguments(T "" "SHARDS" "LABELS;DEPS;SANITIZE_SKIP" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${module}_tests ${srcs})
  veranth_test_program(${module}_tests)
  target_link_libraries(${module}_tests PRIVATE ${module} ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # No definition names a build folder (tests/support/BuildFolders.h finds those at run time): the test sources
  # then compile to the same objects in the main and the sanitizer build, which the compiler cache shares.
  target_compile_definitions(${module}_tests PRIVATE VERANTH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VERANTH_OUTSIDE_DATA="${VERANTH_OUTSIDE_DATA}")
  if(NOT DEFINED T_SHARDS)
    set(T_SHARDS ${VERANTH_TEST_SHARDS})
  endif()
  if(VERANTH_TEST_SHARDS EQUAL 0)
    gtest_discover_tests(${module}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${module} ENVIRONMENT "${VERANTH_TEST_ENVIRONMENT}"
      DISCOVERY_TIMEOUT 60)
  else()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(name ${module}_tests.${number}of${T_SHARDS})
      add_test(NAME ${name} COMMAND ${module}_tests)
      # Each test stays well under a minute; the limit is for a share of them on a busy machine. The cost (test
      # sources per entry) starts the larger shares first, so that no long one is left to run alone at the end.
      list(LENGTH srcs cost)
      math(EXPR cost "${cost} * 10 / ${T_SHARDS}")
      set_tests_properties(${name} PROPERTIES LABELS ${module} TIMEOUT 900 COST ${cost} ENVIRONMENT
        "${VERANTH_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
  # The sanitizer pass runs the test binaries of the modules that read outside input.
  if("input" IN_LIST T_LABELS)
    set(filter "*")
    if(T_SANITIZE_SKIP)
      # A suite's name stands for all its tests; a pattern with a dot or a star is GoogleTest's own.
      list(TRANSFORM T_SANITIZE_SKIP APPEND ".*" REGEX "^[^.*]+$")
      list(JOIN T_SANITIZE_SKIP ":" filter)
      set(filter "-${filter}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VERANTH_INPUT_TEST_BINARIES "$<TARGET_FILE:${module}_tests> ${filter}")
    add_dependencies(input_checks ${module}_tests)
  endif()
endfunction()

# Writes the list of input-reading test binaries once every module has been configured.
function(veranth_write_input_test_list)
  get_property(binaries GLOBAL PROPERTY VERANTH_INPUT_TEST_BINARIES)
  list(JOIN binaries "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/input-tests.txt CONTENT "${text}\n")
endfunction()
