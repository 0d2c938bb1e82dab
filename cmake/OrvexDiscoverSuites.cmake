# Run after a test executable is built (cmake -P): lists its GoogleTest cases and writes the CTest file that
# registers one CTest test per suite, run as one process with a filter of that suite, instead of one
# process per case. Under the sanitizers a test process's start and exit (their runtimes' set-up, the leak
# scan) cost more than most cases, so a suite shares them.
#
#   TEST_EXECUTABLE     the executable
#   TEST_WORKING_DIR    where the tests run
#   TEST_FILTER         a GoogleTest filter the listing is taken through (empty: every case)
#   TEST_PROPERTIES     CTest properties of every test written, as name;value pairs
#   CASE_SUITES         suites whose cases are long (cmake/LongTestSuites.cmake): registered case by case,
#                       started first
#   CTEST_FILE          the file written
#   DISCOVERY_TIMEOUT   seconds the listing may take

cmake_minimum_required(VERSION 3.25)

set(filter_arg)
if(TEST_FILTER)
  set(filter_arg "--gtest_filter=${TEST_FILTER}")
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests ${filter_arg}
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${listing_errors}")
endif()

# A bracket argument that no name can end early.
function(quoted out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(property_args)
foreach(item IN LISTS TEST_PROPERTIES)
  quoted(item "${item}")
  string(APPEND property_args " ${item}")
endforeach()
quoted(working_dir "${TEST_WORKING_DIR}")
quoted(executable "${TEST_EXECUTABLE}")

set(content "# Written by OrvexDiscoverSuites.cmake from ${TEST_EXECUTABLE} --gtest_list_tests\n")
set(suite)
function(register name filter)
  set(cost)
  if(suite IN_LIST CASE_SUITES OR suite_base IN_LIST CASE_SUITES)
    # CTest starts the costliest first; a fresh build has no timings of its own yet.
    set(cost " COST 60")
  endif()
  quoted(name "${name}")
  quoted(filter "--gtest_filter=${filter}")
  set(content "${content}add_test(${name} ${executable} ${filter})
set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${working_dir}${property_args}${cost})
" PARENT_SCOPE)
endfunction()

# The listing: "Suite." (with "  # TypeParam = ..." for a typed suite) and then its cases indented by two
# spaces (with "  # GetParam() = ..." for a parameterised one).
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ #]+)")
    set(case ${CMAKE_MATCH_1})
    if(suite STREQUAL "" OR case MATCHES "^DISABLED_")
      continue()
    endif()
    if(suite IN_LIST CASE_SUITES OR suite_base IN_LIST CASE_SUITES)
      register("${suite}.${case}" "${suite}.${case}")
    endif()
  elseif(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    # Typed and parameterised suites list as Prefix/Suite or Suite/0; the list of long suites names the suite.
    string(REGEX REPLACE "/[0-9]+$" "" suite_base "${suite}")
    string(REGEX REPLACE "^.*/" "" suite_base "${suite_base}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite)
    elseif(NOT suite IN_LIST CASE_SUITES AND NOT suite_base IN_LIST CASE_SUITES)
      register("${suite}.*" "${suite}.*")
    endif()
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^Running main\\(\\) from ")
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests printed a line that is neither a suite nor a case: ${line}")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
