# Lists a GoogleTest program's suites and writes one ctest test per suite:
# `<Suite>.*`, which runs that suite's cases one after another in one process
# of the program. Included by the file quillo_add_test() writes beside each
# such program, when ctest starts and the program is newer than the list.
#
# A case whose suite shares its process still fails its ctest test, and the
# program's output, which ctest shows for a failed test, names the case
# ("[  FAILED  ] Suite.Case"). A suite whose every case was skipped shows as
# skipped; one with a skipped case beside passing ones shows as passed.

function(quillo_write_suite_tests)
  cmake_parse_arguments(ARG "" "PROGRAM;WORKING_DIRECTORY;TESTS_FILE;TIMEOUT" "PROPERTIES" ${ARGN})
  execute_process(
    COMMAND "${ARG_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT ${ARG_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}${listing_errors}")
  endif()

  # Every case of the suite ran and none passed or failed: gtest's summary
  # then ends with the list of skipped cases.
  set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

  set(script "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = T");
    # their cases follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      set(name "${suite}.*")
      string(APPEND script
        "add_test([==[${name}]==] [==[${ARG_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES\n"
        "  WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
        "  SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==]")
      foreach(property IN LISTS ARG_PROPERTIES)
        string(APPEND script " [==[${property}]==]")
      endforeach()
      string(APPEND script ")\n")
    endif()
  endforeach()
  file(WRITE "${ARG_TESTS_FILE}" "${script}")
endfunction()
