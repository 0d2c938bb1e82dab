# Test executables: which of their tests start threads, which of them a preset builds, and the build
# settings they all share.
#
#   orvex_discover_tests(<target> [THREADED <file or glob>...] [COMPUTE <file or glob>...]
#                        [PROPERTIES <prop> <value>...] [<other gtest_discover_tests arguments>])
#
# registers the GoogleTest cases of <target> with CTest. The suites defined in the THREADED files (paths
# relative to the calling CMakeLists.txt) carry the CTest label "threads"; the thread sanitizer runs those
# and nothing else, because its cost is in the threads it watches, not in single-threaded code.
#
# How a new multi-threaded suite gets its label: write it in a file under a folder its executable already
# lists as THREADED (for example Threads/*.cpp), or add the file to that list. Nothing else is needed: the
# tsan preset then builds and runs it. A new test executable with no THREADED files is simply not built
# under tsan.
#
# COMPUTE files hold arithmetic on values the test makes itself (math, geometry): no outside bytes, no
# memory or container code of their own. The address sanitizer leaves them to the Release run; every
# other test, a new one included, runs under it.
#
# ORVEX_TEST_SELECTION picks the test files a preset compiles (files that hold no test, such as a shared
# main, are always kept) and leaves out the executables left with no test:
#   threads  (tsan)  the THREADED files only;
#   address  (asan)  every file but the COMPUTE ones.

set(ORVEX_TEST_SELECTION "" CACHE STRING
  "Test files to build: empty for all, \"threads\" for the multi-threaded ones, \"address\" for all but COMPUTE")
set_property(CACHE ORVEX_TEST_SELECTION PROPERTY STRINGS "" threads address)
if(NOT ORVEX_TEST_SELECTION MATCHES "^(|threads|address)$")
  message(FATAL_ERROR "ORVEX_TEST_SELECTION must be empty, \"threads\" or \"address\", not \"${ORVEX_TEST_SELECTION}\"")
endif()

# Absolute paths of the files that <patterns> (relative to the calling CMakeLists.txt) name.
function(orvex_test_files out target)
  set(files)
  foreach(pattern IN LISTS ARGN)
    if(pattern MATCHES "[*?]")
      file(GLOB matched CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    else()
      set(matched ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
      if(NOT EXISTS ${matched})
        message(FATAL_ERROR "orvex_discover_tests(${target}): ${pattern} does not exist")
      endif()
    endif()
    list(APPEND files ${matched})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Headers nearly every test unit includes, parsed once per test executable instead of once per unit.
# Only GoogleTest and the C++ library: an engine header here would hide a test's missing include and
# rebuild every test whenever it changes.
set(ORVEX_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h>
  <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <limits> <map>
  <memory> <random> <set> <sstream> <string> <thread> <vector>)
# g++ writes a different precompiled header on every run (it is a dump of the compiler's memory), and the
# compiler cache keys each unit built with one on the header's bytes. The cache serves the header's own
# build as well, so a fresh clone gets the very bytes its units were keyed on and they hit too.
option(ORVEX_TEST_PRECOMPILED_HEADERS_ON "Build the test executables with precompiled headers" ON)

# How CTest runs a test executable's cases: "case", each in a process of its own (a failure names its
# case, and `ctest -R` picks one); "suite", each suite in one process, which the sanitizer presets use
# since their runtimes' start and exit (the address sanitizer registering the globals, the leak scan)
# cost more than most cases. The long suites of cmake/LongTestSuites.cmake are registered case by case.
set(ORVEX_TEST_PROCESS "case" CACHE STRING "Run each test case (\"case\") or each suite (\"suite\") as one process")
set_property(CACHE ORVEX_TEST_PROCESS PROPERTY STRINGS case suite)
if(NOT ORVEX_TEST_PROCESS MATCHES "^(case|suite)$")
  message(FATAL_ERROR "ORVEX_TEST_PROCESS must be \"case\" or \"suite\", not \"${ORVEX_TEST_PROCESS}\"")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/LongTestSuites.cmake)
set(ORVEX_DISCOVER_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvexDiscoverSuites.cmake)

set(ORVEX_TEST_OPTIMIZATION "" CACHE STRING
  "Optimisation of the test executables' own units (empty: the build's own; the presets set it)")

# The test units of an executable are compiled a few at a time, each group as one unit that includes its
# members (see OrvexGrouping.cmake): most of a test unit's compile time is GoogleTest's and the C++
# library's headers, which a group parses once.
option(ORVEX_GROUPED_TESTS "Compile the test units of each folder in groups" ON)
set(ORVEX_TEST_GROUP_SIZE 8 CACHE STRING "Test units in one group")
# Units compiled on their own (paths from the top of the tree): their file-local names meet another
# unit's of the same folder. Renaming those names takes a unit off this list.
include(${CMAKE_CURRENT_LIST_DIR}/TestsCompiledAlone.cmake)

function(orvex_group_test_units out target)
  set(units)
  set(alone)
  foreach(unit IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${unit})
    if(relative IN_LIST ORVEX_TESTS_COMPILED_ALONE)
      list(APPEND alone ${unit})
    else()
      list(APPEND units ${unit})
    endif()
  endforeach()
  orvex_group_units(groups test-group-${target} ${ORVEX_TEST_GROUP_SIZE} "test units" ${units})
  set(${out} ${groups} ${alone} PARENT_SCOPE)
endfunction()

function(orvex_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "THREADED;COMPUTE;PROPERTIES")
  orvex_test_files(threaded_files ${target} ${ARG_THREADED})
  orvex_test_files(compute_files ${target} ${ARG_COMPUTE})

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(source_paths)
  foreach(file IN LISTS sources)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND source_paths ${path})
  endforeach()
  foreach(file IN LISTS threaded_files compute_files)
    if(NOT file IN_LIST source_paths)
      message(FATAL_ERROR "orvex_discover_tests(${target}): ${file} is not a source of ${target}")
    endif()
  endforeach()

  # The suites of the threaded files are read from their sources; a change to those files reconfigures,
  # so a suite added to one of them is labelled at the next build.
  set(kept_sources)
  set(test_units)
  set(threaded_suites)
  set(has_selected OFF)
  foreach(source path IN ZIP_LISTS sources source_paths)
    set(test_lines)
    if(path MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${path})
      file(STRINGS ${path} test_lines REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
    endif()
    if(NOT test_lines)
      # A shared main or helper unit: every build of the executable needs it.
      list(APPEND kept_sources ${source})
      continue()
    endif()
    set(threaded OFF)
    if(path IN_LIST threaded_files)
      set(threaded ON)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      foreach(line IN LISTS test_lines)
        if(line MATCHES "\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
          list(APPEND threaded_suites ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
    if(ORVEX_TEST_SELECTION STREQUAL ""
       OR (ORVEX_TEST_SELECTION STREQUAL "threads" AND threaded)
       OR (ORVEX_TEST_SELECTION STREQUAL "address" AND NOT path IN_LIST compute_files))
      list(APPEND test_units ${path})
      set(has_selected ON)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES threaded_suites)
  set_property(TARGET ${target} PROPERTY ORVEX_HAS_SELECTED_TESTS ${has_selected})

  if(NOT ORVEX_TEST_SELECTION STREQUAL "" AND NOT has_selected)
    return()
  endif()
  if(ORVEX_GROUPED_TESTS)
    orvex_group_test_units(test_units ${target} ${test_units})
    # Inside a group every test unit is an included file, and g++ warns of each test class whose
    # fixture sits in an unnamed namespace as if the class were declared in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept_sources} ${test_units})

  # Plain, fixture and typed or parameterised names: Suite.Case, Suite/0.Case, Prefix/Suite.Case/0.
  set(filter)
  foreach(suite IN LISTS threaded_suites)
    list(APPEND filter "${suite}.*" "${suite}/*" "*/${suite}.*" "*/${suite}/*")
  endforeach()
  list(JOIN filter ":" filter)

  if(ORVEX_TEST_PROCESS STREQUAL "suite")
    set(discover orvex_discover_suites)
  else()
    set(discover gtest_discover_tests)
  endif()
  if(filter)
    cmake_language(CALL ${discover} ${target} ${ARG_UNPARSED_ARGUMENTS} TEST_FILTER "${filter}"
      PROPERTIES ${ARG_PROPERTIES} LABELS threads)
    if(NOT ORVEX_TEST_SELECTION STREQUAL "threads")
      cmake_language(CALL ${discover} ${target} ${ARG_UNPARSED_ARGUMENTS} TEST_FILTER "-${filter}"
        PROPERTIES ${ARG_PROPERTIES})
    endif()
  else()
    cmake_language(CALL ${discover} ${target} ${ARG_UNPARSED_ARGUMENTS} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# orvex_discover_suites(<target> [TEST_FILTER <filter>] [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES ...]):
# as gtest_discover_tests, but one CTest test per suite ("Suite.*"), each case of the suites that
# cmake/LongTestSuites.cmake lists apart. The cases are listed after each build, as gtest_discover_tests
# does.
function(orvex_discover_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TEST_FILTER;DISCOVERY_TIMEOUT" "PROPERTIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvex_discover_suites(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 5)
  endif()
  get_property(counter TARGET ${target} PROPERTY ORVEX_SUITE_LIST_COUNTER)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY ORVEX_SUITE_LIST_COUNTER ${counter})

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}[suites${counter}]")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_FILTER=${ARG_TEST_FILTER}"
      -D "TEST_PROPERTIES=${ARG_PROPERTIES}"
      -D "CASE_SUITES=${ORVEX_LONG_TEST_SUITES}"
      -D "CTEST_FILE=${base}_tests.cmake"
      -D "DISCOVERY_TIMEOUT=${ARG_DISCOVERY_TIMEOUT}"
      -P "${ORVEX_DISCOVER_SUITES_SCRIPT}"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# Settings every test executable under <dir> gets, however it was declared: the optimisation level of its
# own units, the precompiled headers (where they are used), and under a test selection the executables
# with no selected test left out of the build. Called once, after the test folders are added.
function(orvex_finish_test_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    # The code under test is the engine's libraries, built as the build type builds them; a test's own
    # units are GoogleTest's macros and the checks around the calls, which take -O2 twice as long as -O1
    # to compile, -O1 a third longer than -O0 (and -O1 with the address sanitizer three times as long as
    # -O0), for no speed a test run shows: its time is the test processes' start.
    if(ORVEX_TEST_OPTIMIZATION)
      target_compile_options(${target} PRIVATE ${ORVEX_TEST_OPTIMIZATION})
    endif()
    if(ORVEX_TEST_PRECOMPILED_HEADERS_ON)
      target_precompile_headers(${target} PRIVATE ${ORVEX_TEST_PRECOMPILED_HEADERS})
    endif()
    get_target_property(has_selected ${target} ORVEX_HAS_SELECTED_TESTS)
    if(has_selected STREQUAL "has_selected-NOTFOUND")
      # Declared without orvex_discover_tests: none of its tests is known to start threads, and none is
      # known to be pure arithmetic.
      if(ORVEX_TEST_SELECTION STREQUAL "threads")
        set(has_selected OFF)
      else()
        set(has_selected ON)
      endif()
    endif()
    if(NOT ORVEX_TEST_SELECTION STREQUAL "" AND NOT has_selected)
      set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orvex_finish_test_targets(${subdir})
  endforeach()
endfunction()
