# The two suites, as CTest labels. Every test is in "all", which
# `scripts/test --all` runs; a test not marked long is in "everyday" too,
# which `scripts/test` runs. Each folder that adds tests ends with
# label_suites(); tests.catalogue fails on a test in neither suite.

# long_tests(NAME...): these tests of this folder run under --all only.
function(long_tests)
  set_tests_properties(${ARGN} PROPERTIES LABELS all)
endfunction()

# label_suites(): each test of this folder not marked long goes into both.
function(label_suites)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set_tests_properties(${test} PROPERTIES LABELS "everyday;all")
    endif()
  endforeach()
endfunction()

# The everyday length of a fuzz run: long enough for each to catch the
# mutant its Caught-by: line names.
set(FUZZ_SECONDS 3)

# fuzz_test(NAME FUZZER SEEDS SECONDS FULL_SECONDS [MORE_SEEDS...]): NAME
# runs FUZZER for SECONDS in the everyday suite, NAME.full for FULL_SECONDS
# under --all, both from the same starting corpus.
function(fuzz_test name fuzzer seeds seconds full_seconds)
  set(run ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.sh)
  add_test(NAME ${name} COMMAND ${run} ${fuzzer} ${seeds} ${seconds} ${ARGN})
  add_test(NAME ${name}.full COMMAND ${run} ${fuzzer} ${seeds} ${full_seconds} ${ARGN})
  long_tests(${name}.full)
endfunction()
